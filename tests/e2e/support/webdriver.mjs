// A small WebDriver client over fetch, enough to drive the program through
// WebKitWebDriver. Every method throws a WebDriverError on a failed command.
//
//   const session = await WebDriverSession.create("http://127.0.0.1:4444", capabilities);
//   const button = await session.find("#save");
//   await session.click(button);
//   await session.delete();

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command}: ${value?.error ?? status}: ${value?.message ?? ""}`.trim());
    this.name = "WebDriverError";
    this.code = value?.error;
  }
}

async function request(base, method, path, body, { timeout } = {}) {
  const response = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: timeout === undefined ? undefined : AbortSignal.timeout(timeout),
  });
  const text = await response.text();
  const value = text ? JSON.parse(text).value : null;
  if (!response.ok) throw new WebDriverError(`${method} ${path}`, response.status, value);
  return value;
}

export class WebDriverSession {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  // `timeout` (ms) bounds the wait for the browser to come up.
  static async create(base, alwaysMatch, { timeout } = {}) {
    const value = await request(
      base,
      "POST",
      "/session",
      { capabilities: { alwaysMatch } },
      { timeout },
    );
    return new WebDriverSession(base, value.sessionId, value.capabilities);
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  async delete() {
    await this.command("DELETE", "");
  }

  // --- navigation and windows
  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  // The address of the window's document as the page itself has it. The
  // driver's own answer learns of history changes (pushState, replaceState)
  // only a moment after the page made them; it serves while a page is
  // between documents or the top is of another origin.
  async url() {
    try {
      const href = await this.execute("return window.top.location.href;");
      if (typeof href === "string") return href;
    } catch {
      // Between documents, or a foreign top: ask the driver.
    }
    return this.command("GET", "/url");
  }
  title() {
    return this.command("GET", "/title");
  }
  windowHandle() {
    return this.command("GET", "/window");
  }
  windowHandles() {
    return this.command("GET", "/window/handles");
  }
  switchToWindow(handle) {
    return this.command("POST", "/window", { handle });
  }
  closeWindow() {
    return this.command("DELETE", "/window");
  }
  windowRect() {
    return this.command("GET", "/window/rect");
  }
  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }
  switchToFrame(element) {
    return this.command("POST", "/frame", { id: element ?? null });
  }

  // --- elements (CSS selectors)
  async find(selector, from) {
    const path = from ? `/element/${from[ELEMENT_KEY]}/element` : "/element";
    return this.command("POST", path, { using: "css selector", value: selector });
  }
  async findAll(selector) {
    return this.command("POST", "/elements", { using: "css selector", value: selector });
  }
  click(element) {
    return this.command("POST", `/element/${element[ELEMENT_KEY]}/click`, {});
  }
  clear(element) {
    return this.command("POST", `/element/${element[ELEMENT_KEY]}/clear`, {});
  }
  type(element, text) {
    return this.command("POST", `/element/${element[ELEMENT_KEY]}/value`, { text });
  }
  text(element) {
    return this.command("GET", `/element/${element[ELEMENT_KEY]}/text`);
  }
  attribute(element, name) {
    return this.command("GET", `/element/${element[ELEMENT_KEY]}/attribute/${name}`);
  }
  property(element, name) {
    return this.command("GET", `/element/${element[ELEMENT_KEY]}/property/${name}`);
  }

  // --- scripts: `script` is a function body; `arguments` holds `args`.
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  // The body calls `arguments[arguments.length - 1](result)` when done.
  executeAsync(script, args = []) {
    return this.command("POST", "/execute/async", { script, args });
  }
  // Awaits `expression` (any JS expression, may be a promise) in the page and
  // returns { ok, value } or { ok: false, error } without throwing.
  evaluate(expression, args = []) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${expression}))
         .then((value) => done({ ok: true, value }),
               (e) => done({ ok: false, error: String(e && e.message || e) }));`,
      args,
    );
  }

  // --- alerts (also the confirmations the host shows under automation)
  alertText() {
    return this.command("GET", "/alert/text");
  }
  acceptAlert() {
    return this.command("POST", "/alert/accept", {});
  }
  dismissAlert() {
    return this.command("POST", "/alert/dismiss", {});
  }

  // PNG bytes of the current window.
  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }

  setTimeouts(timeouts) {
    return this.command("POST", "/timeouts", timeouts);
  }
}

export { ELEMENT_KEY };
