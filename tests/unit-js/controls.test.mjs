// The bindings' rule in Node's own engine: which stored sets the game can play with, and the
// labels the settings show for keys and buttons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as controls from '../../web/input/controls.js';

// The defaults with `action`'s binding changed.
const withBinding = (action, binding) => ({ ...structuredClone(controls.CONTROL_DEFAULTS), [action]: binding });

test('a set of bindings works when whole, free of reserved keys and buttons, and nothing is bound twice', () => {
  const cases = [
    { why: 'the defaults', c: controls.CONTROL_DEFAULTS, works: true },
    { why: 'empty slots everywhere', c: Object.fromEntries(controls.CONTROL_ACTIONS.map((a) => [a, { keys: controls.CONTROL_DEFAULTS[a].keys.map(() => null), pad: null }])), works: true },
    { why: 'the last button there is', c: withBinding('pause', { keys: [null, null], pad: 31 }), works: true },
    { why: 'button 16, past the standard ones', c: withBinding('pause', { keys: [null, null], pad: 16 }), works: true },
    { why: 'a named key', c: withBinding('pause', { keys: ['p', 'PageDown'], pad: 9 }), works: true },
    { why: 'not an object', c: 'jump', works: false },
    { why: 'null', c: null, works: false },
    { why: 'a list', c: [], works: false },
    { why: 'an action missing', c: { ...controls.CONTROL_DEFAULTS, shoot: undefined }, works: false },
    { why: 'an action null', c: withBinding('shoot', null), works: false },
    { why: 'keys not a list', c: withBinding('shoot', { keys: 'f', pad: 2 }), works: false },
    { why: 'jump with two key slots', c: withBinding('jump', { keys: [' ', 'w'], pad: 0 }), works: false },
    { why: 'slide with three key slots', c: withBinding('slide', { keys: ['ArrowDown', 's', 'c'], pad: 1 }), works: false },
    { why: 'an upper-case letter', c: withBinding('pause', { keys: ['P', null], pad: 9 }), works: false },
    { why: 'an empty key', c: withBinding('pause', { keys: ['', null], pad: 9 }), works: false },
    { why: 'a key not a string', c: withBinding('pause', { keys: [80, null], pad: 9 }), works: false },
    ...['Escape', 'F11', 'Tab', 'Enter'].map((key) => ({ why: `the reserved key ${key}`, c: withBinding('pause', { keys: [key, null], pad: 9 }), works: false })),
    ...[12, 13, 14, 15].map((pad) => ({ why: `the D-pad's button ${pad}`, c: withBinding('pause', { keys: [null, null], pad }), works: false })),
    { why: 'a button past 31', c: withBinding('pause', { keys: [null, null], pad: 32 }), works: false },
    { why: 'a negative button', c: withBinding('pause', { keys: [null, null], pad: -1 }), works: false },
    { why: 'a button not whole', c: withBinding('pause', { keys: [null, null], pad: 1.5 }), works: false },
    { why: 'a key bound twice', c: withBinding('pause', { keys: ['w', null], pad: 9 }), works: false },
    { why: 'a key twice in one action', c: withBinding('pause', { keys: ['p', 'p'], pad: 9 }), works: false },
    { why: 'a button bound twice', c: withBinding('pause', { keys: [null, null], pad: 0 }), works: false },
  ];
  for (const { why, c, works } of cases) assert.equal(controls.controlsWork(c), works, why);
});

test('keys are held in lower case and shown by name; buttons by the standard mapping', () => {
  const keys = [['W', 'w', 'W'], [' ', ' ', 'Space'], ['ArrowUp', 'ArrowUp', 'Up'], ['PageDown', 'PageDown', 'PageDown'], ['é', 'é', 'É']];
  for (const [pressed, held, label] of keys) assert.deepEqual([controls.keyOf(pressed), controls.keyLabel(held)], [held, label], pressed);
  const pads = [[0, 'A'], [9, 'Start'], [13, 'D-pad down'], [16, 'Home'], [17, 'Button 17']];
  for (const [button, label] of pads) assert.equal(controls.padLabel(button), label, `${button}`);
});
