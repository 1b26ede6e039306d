// Steps of the HTTP library replaced for our server type only (explicit specialisations, so the library's
// own code stays as it is). Included once, by the HTTP server file, after its Traits.

// The library's accept loop ends at the first failed accept: one EMFILE and the port never accepts
// again. Ours pauses after a failure and then tries again.
template <>
inline void restinio::impl::acceptor_t<kodrun::framework::Traits>::call_accept_now(
    std::size_t index) noexcept {
    m_acceptor.async_accept(
        this->socket(index).lowest_layer(),
        asio::bind_executor(get_executor(), [index, ctx = this->shared_from_this()](const auto& ec) noexcept {
            if (!ec) {
                ctx->accept_current_connection(index, ec);
                return;
            }
            if (ec == asio::error::operation_aborted || !ctx->m_acceptor.is_open()) return;  // closing
            auto timer = std::make_shared<asio::steady_timer>(ctx->get_executor(),
                                                              kodrun::framework::kAcceptRetryPause);
            timer->async_wait([timer, index, ctx](const std::error_code&) { ctx->accept_next(index); });
        }));
}

// The library closes a connection its admission check turns away without a word, and reads the peer's
// address in a way that throws once the peer has gone. Ours answers the connection limits with 503 (see
// OpenConnections) and lets a peer that has gone already just go; accepting goes on either way.
template <>
inline void restinio::impl::acceptor_t<kodrun::framework::Traits>::accept_connection_for_socket_with_index(
    std::size_t index) {
    auto incoming = this->move_socket(index);
    std::error_code error;
    const auto remote = incoming.lowest_layer().remote_endpoint(error);
    if (error) return;  // the socket closes here
    auto& connections = *this->m_ip_blocker;
    if (auto refusal = connections.Admit(remote)) {
        connections.Refuse(std::move(incoming), std::move(*refusal));
        return;
    }
    do_accept_current_connection(std::move(incoming), remote);
}

// The library closes a connection whose body is over the limit without a word. Ours answers
// 413 first, so the client learns why. Its time limit for reading a request covers the head only (a
// partial head must not hold the connection long); once the head is in, the body gets a limit of its own.
// Everything else is the library's own step.
template <>
inline void restinio::impl::connection_t<kodrun::framework::Traits>::consume_data(const char* data,
                                                                                  std::size_t length) {
    auto& parser = m_input.m_parser;
    const bool head_was_in = m_input.m_parser_ctx.m_leading_headers_completed;
    const auto nparsed = http_parser_execute(&parser, &(m_settings->m_parser_settings), data, length);
    m_input.m_buf.consumed_bytes(nparsed);
    if (HPE_OK != parser.http_errno && HPE_PAUSED != parser.http_errno) {
        const auto err = HTTP_PARSER_ERRNO(&parser);
        // The body callbacks fail only when the body is over the limit (or cannot be held).
        if (err == HPE_CB_headers_complete || err == HPE_CB_body) {
            const std::string answer =
                kodrun::framework::BodyTooLargeAnswer(m_input.m_parser_ctx.m_limits.max_body_size());
            std::error_code ignored;
            asio::write(m_socket, asio::buffer(answer), ignored);
        }
        trigger_error_and_close([&] {
            return fmt::format("[connection:{}] parser error {}: {}", connection_id(), http_errno_name(err),
                               http_errno_description(err));
        });
        return;
    }
    if (m_input.m_parser_ctx.m_message_complete) {
        on_request_message_complete();
        return;
    }
    // Only while the read limit runs: with a request being handled, the handling limit runs instead.
    if (!head_was_in && m_input.m_parser_ctx.m_leading_headers_completed && m_response_coordinator.empty()) {
        schedule_operation_timeout_callback(kodrun::framework::kRequestBodyTimeLimit,
                                            &connection_t::handle_read_timeout);
    }
    consume_message();
}
