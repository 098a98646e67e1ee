// How the update-gate tests reach a version endpoint without leaving loopback.
//
// The build's release module, web/services/release.js, keeps the endpoint base, UPDATE_BASE.
// - Most tests answer the configured address itself with page.route (manifestRoute),
//   so the shipped script runs unchanged.
// - Cases that need a real server's CORS answer, a refused connection or a held
//   response start a Node server on 127.0.0.1 (startEndpoint) and serve the release module
//   with UPDATE_BASE pointing at it (serveUpdater); the browser then talks to that
//   server directly and applies its own CORS rules. page.route cannot stand in here:
//   Playwright adds an Access-Control-Allow-Origin header to fulfilled answers.
// - serveUpdater also swaps CURRENT_VERSION to compare other version pairs.
import { createServer } from 'node:http';
import * as release from '../../web/services/release.js';

export const manifestUrl = new URL('version.json', release.UPDATE_BASE).href;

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

// Serves the release module with the given constants in place of the build's ({ UPDATE_BASE,
// CURRENT_VERSION }); `constants` may be a function, asked at each request.
export async function serveUpdater(page, constants) {
  await page.route('**/services/release.js', async (route) => {
    const given = typeof constants === 'function' ? constants() : constants;
    for (const name of Object.keys(given)) if (!(name in release)) throw new Error(`no constant ${name} in the release module`);
    const body = Object.entries({ ...release, ...given }).map(([name, value]) => `export const ${name} = ${JSON.stringify(value)};`).join('\n');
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
