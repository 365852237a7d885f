import { useEffect, useRef, type RefObject } from 'react';
import type { View } from '../../shared/navigation';
import { isTextField } from '../../shared/tableTyping';
import { isVisible, topmostModal } from '../../shared/ui/dialogKeys';
import { digitPages, isOffered, type Offered } from './pages';
import { moveBetweenTiles, visibleTiles } from './tileMoves';

interface ShellKeys {
  offered: Offered;
  screen: RefObject<HTMLElement | null>;
  navigate: (view: View) => void;
  lockScreen: () => void;
  openShortcuts: () => void;
}

/**
 * The window-wide keys of the shell. Keys go by their physical position
 * (`code`), so they work the same with a Marathi keyboard layout.
 */
export function useShellKeys(options: ShellKeys) {
  const latest = useRef(options);
  latest.current = options;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { offered, screen, navigate, lockScreen, openShortcuts } = latest.current;
      const ctrl = event.ctrlKey || event.metaKey;
      const active = document.activeElement;
      const inField = isTextField(active);

      // These three work even over a dialog.
      if (ctrl && !event.altKey && event.code === 'KeyL') {
        event.preventDefault();
        lockScreen();
        return;
      }
      if (ctrl && !event.altKey && event.code === 'Slash') {
        event.preventDefault();
        openShortcuts();
        return;
      }
      if (ctrl && !event.altKey && event.code === 'KeyK') {
        // The global search is not part of the page yet; the key is kept from the browser.
        event.preventDefault();
        return;
      }
      if (topmostModal(document)) return;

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
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
