// The one window keymap: the shell's keys and those of the screen shown,
// tried in a fixed order by one listener. A screen describes its keys as a
// table of chords and commands and registers it while it is shown.
import { createContext, useContext, useEffect } from 'react';
import { topmostModal } from './ui/dialogKeys';
import { useLatest } from './useLatest';

/**
 * A key by its physical position with its modifiers, e.g. "F4", "Ctrl+KeyS",
 * "Alt+Digit3". Shift does not count. Going by `code` makes the keys work the
 * same with a Marathi keyboard layout.
 */
export function chordOf(event: KeyboardEvent): string {
  const ctrl = event.ctrlKey || event.metaKey ? 'Ctrl+' : '';
  const alt = event.altKey ? 'Alt+' : '';
  return `${ctrl}${alt}${event.code}`;
}

export interface KeyRow<Command extends string> {
  chord: string;
  command: Command;
}

export interface ScreenKeymap<Command extends string = string> {
  rows: readonly KeyRow<Command>[];
  run: (command: Command) => void;
  /** Keys kept from the web view on this screen even under a dialog: their own meanings would lose its work. */
  reserves?: (event: KeyboardEvent) => boolean;
  /** A key nothing else took (typing, say). */
  unclaimed?: (event: KeyboardEvent) => void;
}

/** Where the screen shown registers its keymap; the shell makes one per shell. */
export interface KeymapHolder {
  screen: () => ScreenKeymap | null;
  /** Registers a screen's keymap; answers the function that takes it back. */
  register: (keymap: ScreenKeymap) => () => void;
}

export function keymapHolder(): KeymapHolder {
  let screen: ScreenKeymap | null = null;
  return {
    screen: () => screen,
    register: (keymap) => {
      screen = keymap;
      return () => {
        if (screen === keymap) screen = null;
      };
    },
  };
}

export const KeymapContext = createContext<KeymapHolder>(keymapHolder());

/** A screen registers its keys while it is shown. */
export function useScreenKeys<Command extends string>(keymap: ScreenKeymap<Command>): void {
  const holder = useContext(KeymapContext);
  const latest = useLatest(keymap);
  useEffect(() => {
    const registered: ScreenKeymap = {
      get rows() {
        return latest.current.rows;
      },
      run: (command) => latest.current.run(command as Command),
      reserves: (event) => latest.current.reserves?.(event) ?? false,
      unclaimed: (event) => latest.current.unclaimed?.(event),
    };
    return holder.register(registered);
  }, [holder, latest]);
}

/** The shell's part of the keymap. */
export interface ShellKeymap {
  /** Keys that work even over a dialog; answers true when it took the key. */
  overDialogs: (event: KeyboardEvent) => boolean;
  /** The shell's other keys, tried after the screen's table. */
  keys: (event: KeyboardEvent) => void;
}

/** Registers the one window listener; `shell` is read afresh at every key. */
export function useKeymap(holder: KeymapHolder, shell: ShellKeymap): void {
  const latest = useLatest(shell);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const screen = holder.screen();
      if (screen?.reserves?.(event)) event.preventDefault();
      if (latest.current.overDialogs(event)) return;
      if (topmostModal(document)) return;
      const chord = chordOf(event);
      const row = screen?.rows.find((candidate) => candidate.chord === chord);
      if (screen && row) {
        event.preventDefault();
        screen.run(row.command);
        return;
      }
      latest.current.keys(event);
      screen?.unclaimed?.(event);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [holder, latest]);
}
