// What the browser tests and the frame benchmark both need to show the page in Chromium:
// vexa-serve on a free loopback port, Debian's Chromium and its flags, a seeded generator.
import { spawn } from 'node:child_process';
import { statfsSync } from 'node:fs';
import { createInterface } from 'node:readline';

// Debian's Chromium only: no browser is ever downloaded.
export const chromiumPath = '/usr/bin/chromium';
// No name off the loopback is ever looked up: the page's web fonts and update check fail at
// once, in every context, and a route a test sets up still answers first.
export const chromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE vexa.localhost, EXCLUDE 127.0.0.1',
];

// Playwright moves Chromium's shared memory from /dev/shm to /tmp, for containers whose /dev/shm
// is tiny. Where /dev/shm has room, Chromium keeps it there: on a disk's file system every frame's
// buffers cost page faults and write-back, a tenth of the browser tests' processor time here.
const SHM_ROOM = 2 ** 30;
function shmHasRoom() {
  try {
    const fs = statfsSync('/dev/shm');
    return fs.bavail * fs.bsize >= SHM_ROOM;
  } catch {
    return false;
  }
}

// The features Playwright 1.66 turns off, in its order. A second --disable-features replaces the
// first rather than adding to it, so the tests swap Playwright's switch for one that also turns off
// the address bar's popup: headless Chromium loads two pages of it into a renderer of their own for
// every window, and no test shows an address bar. The offline spec checks the swap.
const PLAYWRIGHT_FEATURES_OFF = ['AvoidUnnecessaryBeforeUnloadCheckSync', 'DestroyProfileOnBrowserClose', 'HttpsUpgrades',
  'HttpsFirstBalancedModeAutoEnable', 'LensOverlay', 'MediaRouter', 'PaintHolding', 'SuppressFullscreenFromUnfocusedView',
  'ThirdPartyStoragePartitioning', 'AvoidCorsURLLoaderRestartOnRedirect', 'TcpPortRandomizationWin', 'OptimizationHints',
  'NetworkTimeServiceQuerying', 'AimEnabled', 'PreconnectToSearch', 'msForceBrowserSignIn',
  'msEdgeUpdateLaunchServicesPreferredVersion'];
export const POPUP_FEATURES = ['WebUIOmniboxPopup', 'WebUIOmniboxAimPopup'];
const featuresOff = (names) => `--disable-features=${names.join(',')}`;

// How the browser tests launch Chromium.
export const testLaunchOptions = {
  executablePath: chromiumPath,
  args: [...chromiumArgs, featuresOff([...PLAYWRIGHT_FEATURES_OFF, ...POPUP_FEATURES])],
  ignoreDefaultArgs: [featuresOff(PLAYWRIGHT_FEATURES_OFF), ...(shmHasRoom() ? ['--disable-dev-shm-usage'] : [])],
};

// Starts $VEXA_SERVE on `port` (by default a free loopback port), serving the files under `overlay`
// (a folder) in place of the game's own where given, under a limit of `descriptors` open files where
// given; resolves with its base address and a stop function.
export async function startServe(binary = process.env.VEXA_SERVE, { overlay, descriptors, port = 0 } = {}) {
  if (!binary) throw new Error('VEXA_SERVE must name the vexa-serve executable');
  const args = ['--port', String(port), ...(overlay ? ['--overlay', overlay] : [])];
  // The limit is set by a shell that then becomes the server.
  const [command, commandArgs] = descriptors
    ? ['bash', ['-c', `ulimit -n ${descriptors} && exec "$0" "$@"`, binary, ...args]]
    : [binary, args];
  const child = spawn(command, commandArgs, { stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`vexa-serve exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', resolve);
  });
  child.removeAllListeners('exit');
  return { url: firstLine.trim(), stop: () => child.kill('SIGTERM'), child };
}

// A small deterministic generator (mulberry32) in place of the page's own; an init script.
export function seedRandom(seed) {
  let a = seed >>> 0;
  Math.random = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
