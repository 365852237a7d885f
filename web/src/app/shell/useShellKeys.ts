import type { RefObject } from 'react';
import { useKeymap, type KeymapHolder } from '../../shared/keymap';
import type { View } from '../../shared/navigation';
import { isTextField } from '../../shared/tableTyping';
import { isVisible } from '../../shared/ui/dialogKeys';
import { digitPages, isOffered, type Offered } from './pages';
import { moveBetweenTiles, visibleTiles } from './tileMoves';

interface ShellKeys {
  offered: Offered;
  screen: RefObject<HTMLElement | null>;
  navigate: (view: View) => void;
  lockScreen: () => void;
  openShortcuts: () => void;
  openSearch: () => void;
  /** A full-window overlay (the set-up wizard) owns the keyboard; the screen behind takes none. */
  paused?: boolean;
}

/**
 * The shell's keys in the window's one keymap, around those of the screen
 * shown. Keys go by their physical position (`code`), so they work the same
 * with a Marathi keyboard layout.
 */
export function useShellKeys(holder: KeymapHolder, options: ShellKeys) {
  const { offered, screen, navigate, lockScreen, openShortcuts, openSearch, paused = false } = options;
  useKeymap(holder, {
    overDialogs: (event) => {
      if (paused) return true;
      const ctrl = event.ctrlKey || event.metaKey;
      if (!ctrl || event.altKey) return false;
      if (event.code === 'KeyL') {
        event.preventDefault();
        lockScreen();
        return true;
      }
      if (event.code === 'Slash') {
        event.preventDefault();
        openShortcuts();
        return true;
      }
      if (event.code === 'KeyK') {
        event.preventDefault();
        openSearch();
        return true;
      }
      return false;
    },
    keys: (event) => {
      const ctrl = event.ctrlKey || event.metaKey;
      const active = document.activeElement;
      const inField = isTextField(active);

      const digit = /^Digit([1-9])$/.exec(event.code);
      if (ctrl && !event.altKey && digit) {
        const page = digitPages[Number(digit[1]) - 1];
        event.preventDefault();
        if (isOffered(offered, page)) navigate({ page });
        return;
      }
      if (event.altKey && !ctrl && (event.code === 'KeyP' || event.code === 'KeyD')) {
        event.preventDefault();
        navigate({ page: 'billing', orderType: event.code === 'KeyP' ? 'takeaway' : 'delivery' });
        return;
      }
      if (event.altKey && !ctrl && event.code === 'KeyN') {
        const add = [...(screen.current?.querySelectorAll<HTMLElement>('[data-new]') ?? [])].find(
          (el) => isVisible(el) && !el.matches(':disabled'),
        );
        if (add) {
          event.preventDefault();
          add.click();
        }
        return;
      }
      if (event.key === 'ArrowDown' && active?.matches('[data-search]')) {
        const first = visibleTiles(document)[0];
        if (first) {
          event.preventDefault();
          first.focus();
        }
        return;
      }
      if (ctrl || event.altKey || inField) return;
      if (event.key === '/') {
        const search = [...(screen.current?.querySelectorAll<HTMLElement>('[data-search]') ?? [])].find(isVisible);
        if (search) {
          event.preventDefault();
          search.focus();
          if (search instanceof HTMLInputElement) search.select();
        }
        return;
      }
      if (event.key === '?') {
        event.preventDefault();
        openShortcuts();
        return;
      }
      if (!event.shiftKey && event.key.startsWith('Arrow')) {
        if (moveBetweenTiles(document, event.key)) event.preventDefault();
      }
    },
  });
}
