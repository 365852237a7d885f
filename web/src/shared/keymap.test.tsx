// @vitest-environment jsdom
import { act, useState } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { chordOf, KeymapContext, keymapHolder, useKeymap, useScreenKeys, type ShellKeymap } from './keymap';
import { domRoot } from './testing';

const dom = domRoot();
let log: string[];

const shell: ShellKeymap = {
  overDialogs: (event) => {
    if (chordOf(event) !== 'Ctrl+KeyL') return false;
    log.push('shell:lock');
    return true;
  },
  keys: (event) => {
    if (chordOf(event) === 'Alt+KeyP') {
      event.preventDefault();
      log.push('shell:pick-up');
    }
  },
};

function Screen() {
  useScreenKeys({
    rows: [
      { chord: 'F4', command: 'settle' },
      { chord: 'Alt+Digit1', command: 'cash' },
    ],
    run: (command) => log.push(`screen:${command}`),
    reserves: (event) => event.code.startsWith('F'),
    unclaimed: (event) => {
      if (!event.defaultPrevented) log.push(`screen:typed ${event.key}`);
    },
  });
  return null;
}

function Host({ showScreen }: { showScreen: boolean }) {
  const [holder] = useState(keymapHolder);
  useKeymap(holder, shell);
  return <KeymapContext.Provider value={holder}>{showScreen ? <Screen /> : null}</KeymapContext.Provider>;
}

function press(init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

beforeEach(() => {
  log = [];
});

describe('the window keymap', () => {
  it.each<[string, KeyboardEventInit, { dialog?: boolean; screen?: boolean }, string[], boolean]>([
    ["runs the screen's row and keeps the key from the web view", { key: 'F4', code: 'F4' }, {}, ['screen:settle'], true],
    ['goes by the physical key, whatever the layout types', { key: '१', code: 'Digit1', altKey: true }, {}, ['screen:cash'], true],
    ['keeps a reserved key from the web view under a dialog without running it', { key: 'F4', code: 'F4' }, { dialog: true }, [], true],
    ["lets the shell's keys over a dialog go first", { key: 'l', code: 'KeyL', ctrlKey: true }, { dialog: true }, ['shell:lock'], false],
    ["tries the shell's keys after the screen's table", { key: 'p', code: 'KeyP', altKey: true }, {}, ['shell:pick-up'], true],
    ['hands a key nobody took to the screen', { key: 'a', code: 'KeyA' }, {}, ['screen:typed a'], false],
    ['gives nothing to a screen that was left', { key: 'F4', code: 'F4' }, { screen: false }, [], false],
  ])('%s', async (_name, init, { dialog = false, screen = true }, wanted, prevented) => {
    await dom.render(<Host showScreen />);
    // A screen left behind takes its keys with it.
    if (!screen) await dom.render(<Host showScreen={false} />);
    const modal = document.createElement('div');
    modal.setAttribute('data-modal', '');
    if (dialog) document.body.append(modal);
    let taken = false;
    await act(async () => {
      taken = press(init);
    });
    modal.remove();
    expect(log).toEqual(wanted);
    expect(taken).toBe(prevented);
  });
});
