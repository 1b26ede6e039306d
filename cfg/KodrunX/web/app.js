// The status page: watches the overview and generator tables on the status channel and starts generations.
// Everything the service sends is shown through textContent, never parsed as markup.
'use strict';

(() => {
  const OVERVIEW = '';
  const GENERATOR = 'generator';
  const STAGE_PREFIX = 'Generating... - ';
  const FIRST_STAGE = STAGE_PREFIX + 'Initialisation';
  const FAILED = 'Finished with error';
  const FINISHED_PREFIX = 'Generate finished';
  // Rows are added in slices of about this many milliseconds, so that a large batch never blocks the page.
  const RENDER_SLICE_MS = 12;
  // Rows live in blocks of this many; a block out of sight is neither laid out nor painted.
  const BLOCK_ROWS = 200;
  const STAGE_WORDS = { running: 'running', ok: 'done', warning: 'done with warnings', error: 'failed' };
  const RECONNECT_MIN_MS = 500;
  const RECONNECT_MAX_MS = 5000;

  const $ = (id) => document.getElementById(id);
  const view = {
    title: $('title'), connection: $('connection'), overview: $('overview'), result: $('result'),
    currentStage: $('current-stage'), elapsed: $('elapsed'), stages: $('stages'), count: $('state-count'),
    channelError: $('channel-error'), scroll: $('state-scroll'), head: $('state-head'), rows: $('state-rows'),
  };

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const pad = (n, width = 2) => String(n).padStart(width, '0');
  function timeOfDay(ms) {
    const d = new Date(ms);
    return `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(d.getMilliseconds(), 3)}`;
  }
  function dateTime(ms) {
    const d = new Date(ms);
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${timeOfDay(ms)}`;
  }
  function duration(ms) {
    if (!(ms >= 0)) return '–';
    if (ms < 60000) return `${(ms / 1000).toFixed(1)} s`;
    const seconds = Math.floor(ms / 1000);
    return `${Math.floor(seconds / 60)} min ${pad(seconds % 60)} s`;
  }
  const statusClass = (word) => 'status-' + (['ok', 'warning', 'error'].includes(word) ? word : 'none');

  function cellText(cell) {
    if (!cell) return '';
    if (cell.format === 'timestamp') return typeof cell.content === 'number' ? dateTime(cell.content) : '';
    if (cell.format === 'subStates' || cell.format === 'actions') {
      return (cell.options || []).map((o) => String(o.text)).join(', ');
    }
    return cell.content === null || cell.content === undefined ? '' : String(cell.content);
  }

  // ---- The overview table: one row, its cells merged by column as they come.
  const overview = { title: 'KodrunX', columns: [], cells: new Map() };

  function renderOverview() {
    const items = [];
    for (const column of overview.columns) {
      const cell = overview.cells.get(column.index);
      if (cell && (cell.format === 'subStates' || cell.format === 'actions')) continue;
      const value = el('dd', cell ? statusClass(cell.status) : '', cellText(cell) || '–');
      items.push(el('dt', '', column.title), value);
    }
    view.overview.replaceChildren(...items);
    const status = overview.cells.get(0);
    document.title = `${overview.title} · ${status ? cellText(status) : 'status'}`;
  }

  // ---- The generator table: one row per state, in order.
  const generator = { columns: [], timestamp: 0, message: 1, error: 2 };
  let run = newRun();
  let pending = [];  // rows received, not yet shown; those before pendingAt are shown
  let pendingAt = 0;
  let renderScheduled = false;
  let block = null;  // the block new rows go to

  function newRun() {
    return { rows: 0, firstMs: 0, lastMs: 0, stages: [], outcome: 'none', outcomeText: '' };
  }

  function initGenerator(headers) {
    generator.columns = headers.slice().sort((a, b) => a.index - b.index);
    const indexOf = (title, fallback) => {
      const found = generator.columns.find((c) => c.title === title);
      return found ? found.index : fallback;
    };
    generator.timestamp = indexOf('Timestamp', 0);
    generator.message = indexOf('Message', 1);
    generator.error = indexOf('Error', 2);
    view.head.replaceChildren(...generator.columns.map((c) => {
      const head = el('div', 'cell', c.title);
      head.setAttribute('role', 'columnheader');
      return head;
    }));
    clearStates();
  }

  function clearStates() {
    pending = [];
    pendingAt = 0;
    run = newRun();
    clearRows();
    renderRun();
  }

  function cellsByColumn(row) {
    const cells = [];
    for (const cell of row.cells || []) cells[cell.columnIndex] = cell;
    return cells;
  }

  function queueStateRows(rows) {
    for (const row of rows) pending.push(cellsByColumn(row));
    if (!renderScheduled) {
      renderScheduled = true;
      requestAnimationFrame(renderPending);
    }
  }

  // The table follows new rows while it is scrolled to its end, like a log; the position is read only when
  // the reader scrolls, so that adding rows never waits for a layout of the whole table.
  let following = true;
  view.scroll.addEventListener('scroll', () => {
    following = view.scroll.scrollTop + view.scroll.clientHeight >= view.scroll.scrollHeight - 4;
  }, { passive: true });

  function renderPending() {
    renderScheduled = false;
    const started = performance.now();
    while (pendingAt < pending.length && performance.now() - started < RENDER_SLICE_MS) {
      const cells = pending[pendingAt++];
      const message = cellText(cells[generator.message]);
      // The service announces no new generation: its first stage starts the list afresh.
      if (message === FIRST_STAGE && run.rows > 0) {
        run = newRun();
        clearRows();
      }
      appendRow(stateRow(cells));
      followRun(cells, message);
    }
    if (pendingAt === pending.length) {
      pending = [];
      pendingAt = 0;
    }
    renderRun();
    if (following) view.scroll.scrollTop = view.scroll.scrollHeight;
    if (pending.length > 0) {
      renderScheduled = true;
      requestAnimationFrame(renderPending);
    }
  }

  function clearRows() {
    view.rows.replaceChildren();
    block = null;
  }

  function appendRow(row) {
    if (!block || block.childElementCount >= BLOCK_ROWS) {
      block = el('div', 'block');
      block.setAttribute('role', 'rowgroup');
      view.rows.appendChild(block);
    }
    block.appendChild(row);
  }

  function stateRow(cells) {
    const row = el('div', 'row');
    row.setAttribute('role', 'row');
    for (const column of generator.columns) {
      const cell = cells[column.index];
      const div = el('div', cell ? 'cell ' + statusClass(cell.status) : 'cell');
      div.setAttribute('role', 'cell');
      if (cell && cell.format === 'timestamp' && typeof cell.content === 'number') {
        div.textContent = timeOfDay(cell.content);
        div.dataset.ms = String(cell.content);
        div.title = dateTime(cell.content);
      } else {
        div.textContent = cellText(cell);
      }
      row.appendChild(div);
    }
    const error = cells[generator.error];
    if (error && (error.status === 'error' || error.status === 'warning')) row.classList.add('row-' + error.status);
    return row;
  }

  // Stages are the "Generating... - <stage>" states; what follows a stage belongs to it.
  function followRun(cells, message) {
    const ms = cells[generator.timestamp] ? cells[generator.timestamp].content : 0;
    const errorCell = cells[generator.error];
    const errorText = cellText(errorCell);
    run.rows += 1;
    if (typeof ms === 'number' && ms > 0) run.lastMs = ms;
    const current = run.stages[run.stages.length - 1];
    if (message.startsWith(STAGE_PREFIX)) {
      if (current) endStage(current);
      else if (typeof ms === 'number') run.firstMs = ms;
      run.stages.push({ name: message.slice(STAGE_PREFIX.length), state: 'running', flag: '', info: '' });
      run.outcome = 'running';
    } else if (message === FAILED) {
      if (current) {
        current.state = 'error';
        current.info = errorText;
      }
      run.outcome = 'error';
      run.outcomeText = errorText ? `${FAILED}: ${errorText}` : FAILED;
    } else if (message.startsWith(FINISHED_PREFIX)) {
      if (current) endStage(current);
      run.outcome = 'ok';
      run.outcomeText = message;
    } else if (current && current.state === 'running' && errorText) {
      // Warnings and errors that do not end the generation mark the stage and stay as its information.
      if (current.flag !== 'error') current.flag = errorCell.status === 'error' ? 'error' : 'warning';
      current.info = errorText;
    }
  }

  function endStage(stage) {
    if (stage.state === 'running') stage.state = stage.flag === '' ? 'ok' : 'warning';
  }

  function renderRun() {
    view.count.textContent = String(run.rows);
    const current = run.stages[run.stages.length - 1];
    view.currentStage.textContent = current ? current.name : '–';
    view.stages.replaceChildren(...run.stages.map((stage) => {
      const li = el('li', 'stage stage-' + stage.state);
      li.dataset.state = stage.state;
      li.appendChild(el('span', 'stage-name', stage.name));
      li.appendChild(el('span', 'stage-state', STAGE_WORDS[stage.state]));
      if (stage.info) li.appendChild(el('span', 'stage-info', stage.info));
      return li;
    }));
    const finished = run.outcome === 'ok' || run.outcome === 'error';
    view.result.hidden = !finished;
    view.result.dataset.outcome = run.outcome;
    view.result.textContent = finished ? run.outcomeText : '';
    renderElapsed();
  }

  function renderElapsed() {
    if (!run.firstMs || run.outcome === 'none') {
      view.elapsed.textContent = '–';
    } else if (run.outcome === 'running') {
      view.elapsed.textContent = duration(Date.now() - run.firstMs);
    } else {
      view.elapsed.textContent = duration(run.lastMs - run.firstMs);
    }
  }
  setInterval(() => { if (run.outcome === 'running') renderElapsed(); }, 1000);

  // ---- The status channel, reconnected whenever it drops.
  let reconnectDelay = RECONNECT_MIN_MS;

  function showConnection(state, text) {
    view.connection.dataset.state = state;
    view.connection.textContent = text;
  }

  function handleEvent(event) {
    if (event.event === 'error') {
      view.channelError.hidden = false;
      view.channelError.textContent = event.message;
      return;
    }
    if (event.statusId === OVERVIEW) {
      if (event.event === 'init') {
        overview.title = event.statusTitle || overview.title;
        overview.columns = (event.columnHeaders || []).slice().sort((a, b) => a.index - b.index);
        overview.cells.clear();
        view.title.textContent = overview.title;
      } else if (event.event === 'rows') {
        for (const row of event.rows || []) {
          for (const cell of row.cells || []) overview.cells.set(cell.columnIndex, cell);
        }
      }
      renderOverview();
    } else if (event.statusId === GENERATOR) {
      if (event.event === 'init') initGenerator(event.columnHeaders || []);
      else if (event.event === 'rows') queueStateRows(event.rows || []);
    }
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    showConnection('connecting', 'Connecting…');
    let socket;
    try {
      socket = new WebSocket(`${scheme}//${location.host}/v1/status`);
    } catch (e) {
      scheduleReconnect();
      return;
    }
    socket.addEventListener('open', () => {
      reconnectDelay = RECONNECT_MIN_MS;
      showConnection('live', 'Live');
      view.channelError.hidden = true;
      for (const statusId of [OVERVIEW, GENERATOR]) {
        socket.send(JSON.stringify({ command: 'subscribe', statusId, actionId: '' }));
      }
      if (!catalogueLoaded) loadCatalogue();
    });
    socket.addEventListener('message', (message) => {
      let parsed;
      try {
        parsed = JSON.parse(message.data);
      } catch (e) {
        return;
      }
      for (const event of parsed.events || []) handleEvent(event);
    });
    socket.addEventListener('close', scheduleReconnect);
  }

  function scheduleReconnect() {
    const delay = reconnectDelay;
    reconnectDelay = Math.min(reconnectDelay * 2, RECONNECT_MAX_MS);
    showConnection('disconnected', `Disconnected, reconnecting in ${(delay / 1000).toFixed(1)} s`);
    setTimeout(connect, delay);
  }

  // ---- The form: the catalogue fills the choices, the answer shows next to it.
  const form = {
    node: $('generate-form'), platform: $('f-platform'), plcType: $('f-plcType'),
    libraryName: $('f-libraryName'), libraryVersion: $('f-libraryVersion'), name: $('f-name'), ip: $('f-ip'),
    subnet: $('f-subnet'), gateway: $('f-gateway'), port: $('f-port'), protocol: $('f-protocol'),
    endpoint: $('f-endpoint'), submit: $('f-submit'), error: $('form-error'), result: $('form-result'),
    protocols: $('protocol-names'),
  };
  let catalogueLoaded = false;

  async function getJSON(path) {
    const answer = await fetch(path, { headers: { Accept: 'application/json' } });
    let body = null;
    try {
      body = await answer.json();
    } catch (e) {
      throw new Error(`${path} answered ${answer.status} without JSON`);
    }
    if (!answer.ok) throw new Error(body && body.error ? body.error : `${path} answered ${answer.status}`);
    return body;
  }

  function fillSelect(select, names) {
    const kept = select.value;
    select.replaceChildren(...names.map((name) => {
      const option = el('option', '', name);
      option.value = name;
      return option;
    }));
    if (names.includes(kept)) select.value = kept;
  }

  function showFormError(text) {
    form.error.hidden = !text;
    form.error.textContent = text || '';
  }

  async function loadCatalogue() {
    try {
      const [platforms, versions] = await Promise.all([getJSON('/v1/platforms'),
        getJSON('/v1/libraries/versions')]);
      fillSelect(form.platform, (platforms.platforms || []).map((p) => p.name));
      fillSelect(form.libraryVersion, versions.versions || []);
      catalogueLoaded = true;
      if (!platforms.platforms) showFormError('The platform list did not load.');
      await loadPlatform();
    } catch (e) {
      showFormError(`Catalogue: ${e.message}`);
    }
  }

  async function loadPlatform() {
    const platform = form.platform.value;
    fillSelect(form.plcType, []);
    form.protocols.replaceChildren();
    if (!platform) return;
    const encoded = encodeURIComponent(platform);
    try {
      const types = await getJSON(`/v1/platforms/${encoded}/types`);
      if (form.platform.value !== platform) return;
      fillSelect(form.plcType, (types.plcs || []).map((plc) => plc.name));
      showFormError('');
    } catch (e) {
      showFormError(e.message);
    }
    try {
      const protocols = await getJSON(`/v1/platforms/${encoded}/protocols`);
      if (form.platform.value !== platform) return;
      form.protocols.replaceChildren(...Object.keys(protocols.protocols || {}).map((name) => {
        const option = el('option');
        option.value = name;
        return option;
      }));
    } catch (e) {
      // Protocols only suggest names; the field is typed in anyway.
    }
  }

  function requestBody() {
    const text = (input) => input.value.trim();
    const body = {
      platform: form.platform.value, name: text(form.name), ip: text(form.ip), subnet: text(form.subnet),
      gateway: text(form.gateway), port: Number(text(form.port)) || 0, plcType: form.plcType.value,
      protocol: text(form.protocol), libraryName: text(form.libraryName), libraryVersion: form.libraryVersion.value,
    };
    if (text(form.endpoint)) body.source = { endpoint: text(form.endpoint) };
    return body;
  }

  async function startGeneration(event) {
    event.preventDefault();
    showFormError('');
    form.result.hidden = true;
    form.submit.disabled = true;
    form.submit.textContent = 'Generating…';
    try {
      const answer = await fetch('/v1/platforms/generatePLC', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(requestBody()),
      });
      let body = {};
      try {
        body = await answer.json();
      } catch (e) {
        body = {};
      }
      if (answer.ok) {
        form.result.hidden = false;
        form.result.textContent = `Finished: ${body.status || 'done'}`;
      } else {
        showFormError(body.error || `The service answered ${answer.status}.`);
      }
    } catch (e) {
      showFormError(`The service did not answer: ${e.message}`);
    } finally {
      form.submit.disabled = false;
      form.submit.textContent = 'Generate';
    }
  }

  form.platform.addEventListener('change', loadPlatform);
  form.node.addEventListener('submit', startGeneration);
  connect();
})();
