// The mutation score of the page's pure modules (no DOM) against the Node tests over them
// (tests/unit-js), a measure outside the test command: `npx stryker run`. Each test file runs as its
// own process, so a mutant runs only the files that reach its code.
export default {
  testRunner: 'tap',
  plugins: ['@stryker-mutator/tap-runner'],
  tap: { testFiles: ['tests/unit-js/*.test.mjs'] },
  mutate: ['web/sim/run.js', 'web/sim/dash.js', 'web/sim/progress.js', 'web/sim/catalog.js', 'web/input/controls.js'],
  coverageAnalysis: 'perTest',
  incremental: false,
  // The machine is shared.
  concurrency: 4,
  reporters: ['clear-text', 'progress', 'html', 'json'],
  tempDirName: '.stryker-tmp',
};
