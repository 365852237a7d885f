// What the page's jsdom tests share: a root to render into, the providers every
// screen sits in, and a stand-in for the program behind `fetch('/ipc/…')`.
import { act, useLayoutEffect, useState, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, vi } from 'vitest';
import { LanguageProvider } from './i18n/language';
import { KeymapContext, keymapHolder, useKeymap } from './keymap';
import { kErrorKindHeader, type ErrorKind } from './bridge';
import { UnprintedProvider } from './print/UnprintedProvider';
import type { Session } from './session';
import { SettingsProvider } from './settings';
import { ToastProvider } from './ui/toast';
import type { BillRef, Kot, StoredUnprinted, StoredUnprintedEntry, UnwantedKot, User } from './records';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** What the providers around `render` read from the program when they start: a test of a screen's own commands leaves them out. */
export const kProviderReads: readonly string[] = ['get_settings', 'list_unprinted'];

export interface DomRoot {
  readonly root: Root;
  readonly container: HTMLElement;
  /** Renders inside the toast, settings, language and unprinted-list providers and waits for the first effects. */
  render(node: ReactNode): Promise<void>;
  /** Unmounts what is shown; later renders start on a fresh root in the same container. */
  unmount(): Promise<void>;
}

/**
 * A fresh container and root for each test of the file, taken down after it,
 * together with any global stubbed meanwhile (see `stubCommands`).
 */
export function domRoot(): DomRoot {
  let root: Root;
  let container: HTMLElement;
  beforeEach(() => {
    container = document.createElement('div');
    document.body.append(container);
    root = createRoot(container);
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    container.remove();
    vi.unstubAllGlobals();
  });
  return {
    get root() {
      return root;
    },
    get container() {
      return container;
    },
    async render(node) {
      await act(async () => {
        root.render(
          <ToastProvider>
            <SettingsProvider>
              <LanguageProvider>
                <UnprintedProvider>{node}</UnprintedProvider>
              </LanguageProvider>
            </SettingsProvider>
          </ToastProvider>,
        );
      });
    },
    async unmount() {
      await act(async () => root.unmount());
      root = createRoot(container);
    },
  };
}

export interface HookProbe<T> {
  /** Renders nothing; keeps what the hook gave at its last commit. */
  Probe: () => null;
  /** What the hook gave at the last commit; null before the first or after `reset`. */
  value: () => T | null;
  reset: () => void;
}

/** Reads what a provider hands its screens, as a screen inside it would. */
export function hookProbe<T>(useValue: () => T): HookProbe<T> {
  let seen: T | null = null;
  function Probe() {
    const value = useValue();
    useLayoutEffect(() => {
      seen = value;
    });
    return null;
  }
  return {
    Probe,
    value: () => seen,
    reset: () => {
      seen = null;
    },
  };
}

export const jsonResponse = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json' } });

/** A command refused as the program refuses it: 400, the sentence, and its kind beside it. */
export const refusal = (sentence: string, kind: ErrorKind) =>
  new Response(JSON.stringify(sentence), { status: 400, headers: { 'content-type': 'application/json', [kErrorKindHeader]: kind } });

export type CommandArgs = Record<string, unknown>;
export type CommandHandler = (command: string, args: CommandArgs) => unknown;

/**
 * Answers the page's commands the way the program does: `handler` gets the
 * command and its JSON arguments and returns the answer, or a whole Response
 * (a refusal, say). A promise is awaited first. Undone after the test by `domRoot`.
 */
export function stubCommands(handler: CommandHandler) {
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    const command = decodeURIComponent(url.slice('/ipc/'.length));
    const json = new Headers(init.headers).get('content-type') === 'application/json';
    const args = (json ? JSON.parse(new TextDecoder().decode(init.body as Uint8Array)) : {}) as CommandArgs;
    const answer = await handler(command, args);
    return answer instanceof Response ? answer : jsonResponse(answer);
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

/** A logged-in user who may do everything without asking; `over` changes any part. */
export function testSession(user: User | null, over: Partial<Session> = {}): Session {
  return {
    user,
    login: async () => {},
    lock: () => {},
    level: () => 'allow',
    canDo: () => true,
    canSee: () => true,
    approve: async () => user,
    approveThen: async (_key, act) => (user ? act({ userId: user.id, approverPin: null }) : false),
    // No box to type in: nothing is approved unless a test says who approves.
    askApprover: async () => null,
    ...over,
  };
}

/** Types into a controlled input the way React notices it. */
export async function typeInto(input: HTMLInputElement, text: string) {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setValue.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

/** Lets pending answers and the renders they cause finish. */
export const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

const noShellKeys = { overDialogs: () => false, keys: () => {} };

/** The window's one keymap without the shell's own keys, for a screen shown alone. */
export function KeymapHost({ children }: { children: ReactNode }) {
  const [holder] = useState(keymapHolder);
  useKeymap(holder, noShellKeys);
  return <KeymapContext.Provider value={holder}>{children}</KeymapContext.Provider>;
}

/**
 * The program's list of prints that failed, as a test's stand-in for the
 * program keeps it: `find` names the KOT or the order's bill a key stands
 * for; `now`, when given, what the kitchen's paper is to get of a KOT when a
 * press claims it, or why nothing of it is to print (the entry then goes).
 * A report of a KOT printed at once keeps what the printer did not take.
 * `answer` answers the list's commands and undefined for any other.
 */
export function unprintedProgram(
  find: (key: string) => Kot | BillRef | undefined,
  now: (key: string) => Kot | UnwantedKot | undefined = () => undefined,
) {
  interface Kept {
    key: string;
    lines: number[] | null;
    reason: string;
    said: string;
    printing: boolean;
    /** The claim of the press printing it; a report naming another changes nothing. */
    claim?: number;
  }
  let kept: Kept[] = [];
  let overflow = 0;
  let claims = 0;
  const dropped: Array<[string, boolean]> = [];
  const stored = (entry: Kept): StoredUnprintedEntry | null => {
    const found = find(entry.key);
    if (!found) return null;
    const { key, reason, said, printing } = entry;
    const claimed = entry.claim === undefined ? {} : { claim: entry.claim };
    if (!('kotNo' in found)) return { key, reason, said, printing, ...claimed, kind: 'bill', order: found };
    const lines = entry.lines ?? found.items.map((_, place) => place);
    return { key, reason, said, printing, ...claimed, kind: 'kot', kot: { ...found, items: lines.map((place) => found.items[place]) }, lines };
  };
  const list = (): StoredUnprinted => ({
    entries: kept.map(stored).filter((entry): entry is StoredUnprintedEntry => entry !== null),
    overflow,
  });
  return {
    keys: () => kept.map((entry) => entry.key),
    /** Each entry let go, and whether it was said to have reached paper. */
    dropped: () => [...dropped],
    /** How many gave way to newer ones, as the program counts them. */
    setOverflow: (n: number) => {
      overflow = n;
    },
    /**
     * The hold of every press runs out without a report (its window was closed or reloaded mid-print): the entry
     * says that its print may not have printed, and no press holds it.
     */
    holdsRunOut: (said: string) => {
      for (const entry of kept) {
        if (!entry.printing) continue;
        Object.assign(entry, { printing: false, claim: undefined, reason: 'said', said });
      }
    },
    answer(command: string, args: CommandArgs): unknown {
      const key = args.key as string;
      const at = kept.find((entry) => entry.key === key);
      switch (command) {
        case 'list_unprinted':
          return list();
        case 'keep_unprinted': {
          const lines = (args.lines as number[] | null) ?? null;
          if (at) Object.assign(at, { lines, reason: 'printer', said: '' });
          else kept.push({ key, lines, reason: 'printer', said: '', printing: false });
          return null;
        }
        case 'claim_unprinted': {
          if (!at || at.printing) return null;
          const shown = now(key);
          if (typeof shown === 'string') {
            kept = kept.filter((entry) => entry.key !== key);
            return { key, kind: 'kot', kotNo: (find(key) as Kot).kotNo, unwanted: shown };
          }
          at.printing = true;
          at.claim = ++claims;
          const entry = stored(at);
          return shown && entry?.kind === 'kot' ? { ...entry, kot: shown, lines: shown.items.map((_, place) => place) } : entry;
        }
        case 'release_unprinted':
          if (at && at.claim === args.claim) {
            Object.assign(at, { lines: args.lines ?? null, reason: args.reason, said: args.said, printing: false, claim: undefined });
          }
          return null;
        case 'drop_unprinted':
          // A KOT's press reports it printed under its own claim, or not at all.
          if (args.printed === true && key.startsWith('kot:') && at?.claim !== args.claim) return null;
          dropped.push([key, args.printed === true]);
          kept = kept.filter((entry) => entry.key !== key);
          return null;
        case 'report_kot_print': {
          const reported = `kot:${String(args.kotId)}`;
          const unprinted = (args.unprinted as number[] | null) ?? null;
          kept = kept.filter((entry) => entry.key !== reported);
          if (unprinted) kept.push({ key: reported, lines: unprinted, reason: 'printer', said: '', printing: false });
          // As the program tells every counter window when its list changed.
          setTimeout(() => window.__lumvaroEvent?.('unprinted-changed', null), 0);
          return null;
        }
        case 'dismiss_unprinted_overflow':
          overflow = 0;
          return null;
        default:
          return undefined;
      }
    },
  };
}
