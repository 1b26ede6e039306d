// Bounds that keep a runaway template from exhausting the stack or memory, and executions from
// several threads over one parsed template.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "render.hpp"

namespace kodrun::templating::test {
namespace {

// Drives templates to the configured bounds on call depth and output size, checks that printing
// deep data is cut short, and runs one parsed template from several threads. The limits are passed
// in ExecuteOptions at execution, so the same template text can run under different bounds.
// Exceeding a bound gives an error text through Render, while deeply nested data is printed in
// shortened form.
TEST(Limits, RecursionStopsAtTheDepthLimit) {
    constexpr std::string_view kEndless = R"({{define "r"}}x{{template "r" .}}{{end}}{{template "r" .}})";
    EXPECT_NE(Render(kEndless).find(
                  R"(executing "r" at <{{template "r" .}}>: exceeded maximum template depth (1000))"),
              std::string::npos);

    ExecuteOptions shallow;
    shallow.max_depth = 10;
    EXPECT_NE(Render(kEndless, {}, {}, shallow).find("exceeded maximum template depth (10)"),
              std::string::npos);

    // Recursion that ends is fine.
    constexpr std::string_view kTree =
        R"({{define "tree"}}[{{range .}}{{template "tree" .}}{{end}}]{{end}}{{template "tree" .}})";
    EXPECT_EQ(Render(kTree, Json("[[[],[]],[[[]]]]")), "[[[][]][[[]]]]");
}

TEST(Limits, OutputIsCapped) {
    ExecuteOptions capped;
    capped.max_output_bytes = 1000;
    // 100 rounds of 10 bytes reach the limit of 1000 exactly and pass; the 101st round below is
    // refused, so the bound is inclusive.
    EXPECT_EQ(Render("{{range 100}}0123456789{{end}}", {}, {}, capped).size(), 1000u);
    EXPECT_EQ(
        Render("{{range 101}}0123456789{{end}}", {}, {}, capped),
        R"(error: template: t:1:13: executing "t" at <0123456789>: output exceeds the limit of 1000 bytes)");
    // Output from actions counts like literal text: 200 rounds of 7 bytes would make 1400.
    EXPECT_NE(
        Render("{{range 200}}{{print 1234567}}{{end}}", {}, {}, capped).find("output exceeds the limit"),
        std::string::npos);

    // A text that doubles without being printed is stopped too.
    capped.max_output_bytes = 1 << 20;
    // $x starts at 2 bytes and doubles each round, so 19 rounds give exactly 1048576 bytes and the
    // 20th exceeds the limit. As $x is never printed, counting the output alone would not notice
    // it.
    std::string doubling = Render(R"({{$x := "ab"}}{{range 40}}{{$x = print $x $x}}{{end}})", {}, {}, capped);
    EXPECT_NE(doubling.find("result of print exceeds the output limit of 1048576 bytes"), std::string::npos)
        << doubling;
}

TEST(Limits, PrintingDeepDataIsBounded) {
    Value deep = Value::List({});
    // With the empty list at the core this makes 151 levels.
    for (int i = 0; i < 150; ++i) deep = Value::List({deep});
    std::string printed = Render("{{.}}", deep);
    // Offsets 98 to 101 are brackets and the dots begin at 102, so that is where printing gives up
    // on going deeper.
    EXPECT_EQ(printed.substr(98, 10), "[[[[...]]]");
}

TEST(Limits, OneTemplateRunsOnSeveralThreads) {
    auto tmpl =
        Parse("t", R"({{range $i, $e := .}}{{$i}}:{{printf "%05d" $e}}{{if eq $i 3}}!{{end}};{{end}})");
    ASSERT_TRUE(tmpl) << tmpl.error().text;
    std::vector<Value> items;
    for (int i = 0; i < 200; ++i) items.emplace_back(i * 7);
    Value data = Value::List(items);
    auto reference = Execute(**tmpl, data);
    ASSERT_TRUE(reference) << reference.error().text;

    // One slot per thread, sized before the threads start, so they write to separate strings
    // without a lock.
    std::vector<std::string> outputs(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < outputs.size(); ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and must outlive the threads.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                auto out = Execute(**tmpl, data);
                outputs[t] = out ? *out : out.error().text;
                // Stopping at the first mismatch keeps the wrong text for the check below, where a
                // later round could overwrite it.
                if (outputs[t] != *reference) return;
            }
        });
    }
    // The outputs may be read just after the joins, which also order the threads' writes before
    // the reads.
    for (auto& thread : threads) thread.join();
    for (const auto& out : outputs) EXPECT_EQ(out, *reference);
}

}  // namespace
}  // namespace kodrun::templating::test
