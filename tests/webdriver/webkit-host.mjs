// Runs the desktop host under WebKitWebDriver: a private Xvfb, a private
// session bus and scratch HOME/XDG folders per suite, so the host keeps its
// storage between sessions of one suite and nothing outlives it.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, mkdirSync, rmSync, chmodSync, readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { Builder } from 'selenium-webdriver';
import { pollUntil } from '../browser/cases/engine-cases.mjs';

export const sourceRoot = process.env.VEXA_SOURCE || new URL('../..', import.meta.url).pathname;
const busConfig = join(sourceRoot, 'testbed/session-bus.conf');
const driverBinary = '/usr/bin/WebKitWebDriver';
const networkProcess = 'WebKitNetworkProcess';
export const startAddress = 'vexa://localhost/index.html';
const driverStartMs = 10_000;
const sessionStartMs = 60_000;
const pollMs = 50;
const hostExitMs = 10_000;
// X key names of the adapter's keys.
const keyNames = { Tab: 'Tab', Enter: 'Return', Space: 'space', Escape: 'Escape', ArrowDown: 'Down' };
const keyDelayMs = 30;
const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `promise`, or a rejection with `what` once `ms` have passed.
function withDeadline(promise, ms, what) {
  let timer;
  const expiry = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function startXvfb() {
  return new Promise((resolve, reject) => {
    // Xvfb writes its display number to fd 3 once it accepts clients. No host stays
    // connected between sessions, and a server that resets when its last client leaves
    // refuses connections while it does: the next host would find no display.
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let number = '';
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
    child.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) {
        child.removeAllListeners('exit');
        resolve({ display: `:${number.trim()}`, child });
      }
    });
  });
}

async function waitForDriver(port) {
  const deadline = Date.now() + driverStartMs;
  while (Date.now() < deadline) {
    try {
      const reply = await fetch(`http://127.0.0.1:${port}/status`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(pollMs);
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port}`);
}

// The process group of `pid`: the fifth field of its stat line, counted after the
// command name, which may itself hold spaces or parentheses.
function processGroup(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
}

// The running processes in process group `group` whose executable passes `wanted`.
function processesIn(group, wanted) {
  return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).map(Number).filter((pid) => {
    try {
      return wanted(readlinkSync(`/proc/${pid}/exe`)) && processGroup(pid) === group;
    } catch {
      return false;
    }
  });
}

// The running copies of `binary` in process group `group`.
function copiesIn(group, binary) {
  const real = realpathSync(binary);
  return processesIn(group, (exe) => exe === real);
}

// Sends SIGTERM to the copies of `binary` in `group`, as the desktop does at logout
// (the host commits the page's storage and exits 0), and waits until they are gone,
// and their network process too: it may still be writing the storage a moment after
// the host has gone, and a host started meanwhile would read what was there before.
async function endCopies(group, binary) {
  for (const pid of copiesIn(group, binary)) process.kill(pid, 'SIGTERM');
  const deadline = Date.now() + hostExitMs;
  const networkProcesses = () => processesIn(group, (exe) => basename(exe) === networkProcess);
  while (copiesIn(group, binary).length || networkProcesses().length) {
    if (Date.now() > deadline) throw new Error('the host did not exit');
    await sleep(pollMs);
  }
}

// Xvfb, a session bus and WebKitWebDriver, all in scratch folders. `session(binary)`
// starts the host through the driver; the storage folders stay until `close`.
export async function startDriver() {
  const root = mkdtempSync(join(tmpdir(), 'vexa-webkit-'));
  const home = join(root, 'home');
  const runtime = join(root, 'run');
  mkdirSync(home);
  mkdirSync(runtime, { mode: 0o700 });
  chmodSync(runtime, 0o700);
  const xvfb = await startXvfb();
  const port = await freePort();
  const env = Object.fromEntries(Object.entries(process.env).filter(([k]) => !/^(XDG_|DBUS_|WAYLAND_)/.test(k)));
  Object.assign(env, {
    DISPLAY: xvfb.display,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local/state'),
    XDG_RUNTIME_DIR: runtime,
    GSETTINGS_BACKEND: 'keyfile',
  });
  // Its own process group, so the bus, the driver and every host it started end together.
  const driver = spawn('dbus-run-session', ['--config-file', busConfig, '--', driverBinary, `--port=${port}`],
    { env, stdio: ['ignore', 'ignore', 'inherit'], detached: true });
  await waitForDriver(port);
  const server = `http://127.0.0.1:${port}`;
  return {
    display: xvfb.display,
    home,
    dataFolder: join(home, '.local/share/vexa-zuzorev'),
    // A WebDriver session on `binary` started with --automation. The driver never
    // answers when the host exits before it connects, so the wait has a bound.
    session: (binary) => withDeadline(new Builder().usingServer(server).withCapabilities({
      browserName: 'vexa-zuzorev',
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    }).build(), sessionStartMs, `WebKitWebDriver started no session on ${binary}`),
    // Ends this suite's copies of `binary` as `endCopies` does, then drops the session
    // it served. Only hosts in the driver's own process group are ended: other suites
    // run the same executable side by side.
    async end(session, binary) {
      await endCopies(driver.pid, binary);
      // The browser is gone, so the driver may answer that the session's window is too.
      await session.quit().catch(() => {});
    },
    // `binary` started by hand with `args` on this suite's display and folders, under
    // a bus of its own: `pid()` is the host's once it runs, `stop()` ends it as `end` does.
    launch(binary, args) {
      const bus = spawn('dbus-run-session', ['--config-file', busConfig, '--', binary, ...args],
        { env, stdio: ['ignore', 'ignore', 'inherit'], detached: true });
      return {
        pid: () => copiesIn(bus.pid, binary)[0],
        stop: () => endCopies(bus.pid, binary),
      };
    },
    async close() {
      try {
        process.kill(-driver.pid, 'SIGTERM');
      } catch {
        // already gone
      }
      xvfb.child.kill('SIGTERM');
      rmSync(root, { recursive: true, force: true });
    },
  };
}

// The engine-neutral page adapter of tests/browser/cases over a WebDriver session
// on `display`. WebKitGTK's driver answers "unsupported operation" to element
// clicks and input actions, so keys are pressed through XTEST as a keyboard
// would, and a click is the element's own click().
export function pageOf(driver, display) {
  const page = {
    run: (fn, arg) => driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0])).then(done, (e) => done({ thrown: String(e) }));`, arg)
      .then((value) => {
        if (value && typeof value === 'object' && 'thrown' in value) throw new Error(value.thrown);
        return value;
      }),
    until: (fn, arg, what) => pollUntil(page.run, fn, arg, what),
    async keys(...names) {
      await run('xdotool', ['key', '--delay', String(keyDelayMs), ...names.map((name) => keyNames[name] ?? name)],
        { env: { ...process.env, DISPLAY: display } });
    },
    async click(selector) {
      const found = await page.run((s) => {
        const el = document.querySelector(s);
        el?.click();
        return Boolean(el);
      }, selector);
      if (!found) throw new Error(`no element matches ${selector}`);
    },
    // The window's size; the view fills it once the resize has reached the page.
    async size(width, height) {
      await driver.manage().window().setRect({ width, height });
      await page.until((want) => innerWidth === want[0] && innerHeight === want[1], [width, height], `a ${width} × ${height} view`);
    },
  };
  return page;
}

