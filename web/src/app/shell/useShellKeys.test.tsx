// @vitest-environment jsdom
import { act, useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { keymapHolder } from '../../shared/keymap';
import { domRoot } from '../../shared/testing';
import { pages } from './pages';
import { useShellKeys } from './useShellKeys';

const dom = domRoot();
const offered = { main: pages.filter((p) => p.place === 'main'), more: pages.filter((p) => p.place === 'more') };

function Shell({ paused, navigate, lockScreen }: { paused: boolean; navigate: () => void; lockScreen: () => void }) {
  const screen = useRef<HTMLElement>(null);
  const [holder] = useState(keymapHolder);
  useShellKeys(holder, { offered, screen, navigate, lockScreen, openShortcuts: () => {}, openSearch: () => {}, paused });
  return <main ref={screen} />;
}

async function press(init: KeyboardEventInit) {
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
  });
}

describe('the shell keys under the set-up wizard', () => {
  it.each([
    [false, 1],
    [true, 0],
  ])('paused %s: Ctrl+2 and Ctrl+L reach the shell %i time(s)', async (paused, times) => {
    const navigate = vi.fn();
    const lockScreen = vi.fn();
    await dom.render(<Shell paused={paused} navigate={navigate} lockScreen={lockScreen} />);
    await press({ code: 'Digit2', key: '2', ctrlKey: true });
    await press({ code: 'KeyL', key: 'l', ctrlKey: true });
    expect(navigate).toHaveBeenCalledTimes(times);
    expect(lockScreen).toHaveBeenCalledTimes(times);
  });
});
