// How the update-gate tests reach a version endpoint without leaving loopback.
//
// The shipped updater.js keeps its endpoint base in one constant, UPDATE_BASE.
// - Most tests answer the configured address itself with page.route (manifestRoute),
//   so the shipped script runs unchanged.
// - Cases that need a real server's CORS answer, a refused connection or a held
//   response start a Node server on 127.0.0.1 (startEndpoint) and serve updater.js
//   with UPDATE_BASE pointing at it (serveUpdater); the browser then talks to that
//   server directly and applies its own CORS rules. page.route cannot stand in here:
//   Playwright adds an Access-Control-Allow-Origin header to fulfilled answers.
// - serveUpdater also swaps CURRENT_VERSION to compare other version pairs.
import { createServer } from 'node:http';
import { constantOf, constantPattern, pageSource } from './fixtures.mjs';

export const updaterSource = pageSource('updater.js');

export const manifestUrl = new URL('version.json', constantOf(updaterSource, 'UPDATE_BASE')).href;

// Answers the configured manifest address: reply is { status, body, headers } or { abort: errorCode };
// a body that is not a string is sent as JSON.
export async function manifestRoute(target, reply) {
  await target.route(manifestUrl, (route) => {
    const { status = 200, body = '', headers = {}, abort } = typeof reply === 'function' ? reply() : reply;
    if (abort) return route.abort(abort);
    return route.fulfill({
      status,
      headers: { 'content-type': 'application/json', ...headers },
      body: typeof body === 'string' ? body : JSON.stringify(body),
    });
  });
}

// Serves the page's updater.js with the given constants replaced ({ UPDATE_BASE, CURRENT_VERSION });
// `constants` may be a function, asked at each request.
export async function serveUpdater(page, constants) {
  await page.route('**/updater.js', async (route) => {
    // Node cannot resolve vexa.localhost, which Chromium maps to loopback itself.
    const url = new URL(route.request().url());
    url.hostname = '127.0.0.1';
    let body = await (await route.fetch({ url: url.href })).text();
    for (const [name, value] of Object.entries(typeof constants === 'function' ? constants() : constants)) {
      constantOf(body, name);
      body = body.replace(constantPattern(name), `const ${name} = ${JSON.stringify(value)};`);
    }
    await route.fulfill({ contentType: 'text/javascript', body });
  });
}

// A loopback version endpoint. `handle(req, res)` is set per test; every request is logged.
export async function startEndpoint() {
  const endpoint = { requests: [], handle: (req, res) => res.writeHead(404).end() };
  const server = createServer((req, res) => {
    endpoint.requests.push({ method: req.method, url: req.url, headers: req.headers });
    endpoint.handle(req, res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  endpoint.base = `http://127.0.0.1:${server.address().port}/`;
  endpoint.stop = () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); });
  return endpoint;
}
