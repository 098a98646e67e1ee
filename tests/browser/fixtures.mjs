// Shared fixtures: every worker starts its own vexa-serve on a free loopback
// port and pages open the game from it.
import { test as base, expect } from '@playwright/test';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

const serveBinary = process.env.VEXA_SERVE;

export async function startServe() {
  if (!serveBinary) throw new Error('VEXA_SERVE must name the vexa-serve executable');
  const child = spawn(serveBinary, ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`vexa-serve exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', resolve);
  });
  child.removeAllListeners('exit');
  return { url: firstLine.trim(), stop: () => child.kill('SIGTERM'), child };
}

export const test = base.extend({
  serve: [async ({}, use) => {
    const server = await startServe();
    await use(server);
    server.stop();
  }, { scope: 'worker' }],
  baseURL: async ({ serve }, use) => use(serve.url),
});

export { expect };
