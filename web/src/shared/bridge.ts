// The one seam between the page and the program. Every command, every shell
// operation and every event passes through here, in both places the page runs:
//
// - the desktop window, where the page comes from the program's own scheme and
//   the window answers `fetch('/ipc/<command>')` itself; events arrive through
//   the global dispatcher `window.__lumvaroEvent(name, payload)`, which the
//   window calls;
// - headless mode (browser tests, scripts), where the page's address carries
//   the bridge token; commands are the same relative requests with the token in
//   a header, and events arrive as Server-Sent Events from `/events`.

import type { LanOrder } from './inbox';
import type { Kot } from './records';

/** The program's events and what each carries. */
export interface ProgramEvents {
  /** A waiter phone or the kitchen display changed something. */
  'data-changed': null;
  /** A waiter phone saved an order. */
  'lan-order': LanOrder;
  /** A waiter phone sent a KOT to the kitchen. */
  'lan-kot': Kot;
  /** A print was kept, pressed, printed or dismissed in one of the counter's windows. */
  'unprinted-changed': null;
  /** The window's close button was pressed. */
  'close-requested': null;
  /** A step of an update's download, on the channel the download was given. */
  'updater://download': UpdaterDownloadEvent;
}
export type EventName = keyof ProgramEvents;

type AnyHandler = (payload: unknown) => void;
export type Unlisten = () => void;

/**
 * What kind of failure a refused command was, as the program names it beside
 * its sentence: code that must tell failures apart asks this, never the words.
 */
export type ErrorKind = 'not_found' | 'refused' | 'conflict' | 'database' | 'input';
const kErrorKinds: readonly string[] = ['not_found', 'refused', 'conflict', 'database', 'input'] satisfies ErrorKind[];

/** The header of a refused command's answer that names its kind. */
export const kErrorKindHeader = 'x-lumvaro-error-kind';

/**
 * The condition outside the program a refused command tells of, as the program names it beside the kind, when it
 * names one: a network printer that took a print whole and then reset the connection, or took part of it.
 */
export type ErrorCause = 'disk_full' | 'newer_release' | 'printer_reset' | 'printer_took_part';
const kErrorCauses: readonly string[] = ['disk_full', 'newer_release', 'printer_reset', 'printer_took_part'] satisfies ErrorCause[];

/** The header of a refused command's answer that names its cause. */
export const kErrorCauseHeader = 'x-lumvaro-error-cause';

/**
 * A refused command: its message is the program's sentence, unchanged, and
 * its kind the one the program named (null when it named none, as for a
 * request turned away before any command saw it); `condition`, the cause it
 * named beside the kind, if any.
 */
export class CommandError extends Error {
  constructor(
    readonly command: string,
    sentence: string,
    readonly kind: ErrorKind | null = null,
    readonly condition: ErrorCause | null = null,
  ) {
    super(sentence);
    this.name = 'CommandError';
  }
}

function errorKindOf(response: Response): ErrorKind | null {
  const kind = response.headers.get(kErrorKindHeader);
  return kind !== null && kErrorKinds.includes(kind) ? (kind as ErrorKind) : null;
}

function errorCauseOf(response: Response): ErrorCause | null {
  const cause = response.headers.get(kErrorCauseHeader);
  return cause !== null && kErrorCauses.includes(cause) ? (cause as ErrorCause) : null;
}

export interface InvokeOptions {
  /** Raw request body instead of JSON arguments (the bill image). */
  body?: Uint8Array;
  headers?: Record<string, string>;
}

declare global {
  interface Window {
    __lumvaroEvent?: (name: string, payload?: unknown) => void;
  }
}

function pageToken(): string | null {
  try {
    const token = new URL(window.location.href).searchParams.get('token');
    return token ? token : null;
  } catch {
    return null;
  }
}

const token = typeof window === 'undefined' ? null : pageToken();

/** Header values travel as ASCII: everything else (and '%' itself) is percent-encoded UTF-8. */
export function headerValue(value: string): string {
  let out = '';
  for (const byte of new TextEncoder().encode(value)) {
    const printable = byte >= 0x20 && byte < 0x7f && byte !== 0x25;
    out += printable ? String.fromCharCode(byte) : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

async function refusalText(response: Response): Promise<string> {
  const text = await response.text();
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value === 'string') return value;
  } catch {
    // not JSON: fall through to the plain body
  }
  return text || `${response.status} ${response.statusText}`;
}

/**
 * Calls a command of the program. Resolves with its JSON answer (or an
 * ArrayBuffer for a command that answers bytes); rejects with a CommandError
 * whose message is the program's one-sentence error text.
 */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  options: InvokeOptions = {},
): Promise<T> {
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(options.headers ?? {})) headers[name] = headerValue(value);
  headers['content-type'] = options.body ? 'application/octet-stream' : 'application/json';
  if (token) headers['x-lumvaro-token'] = token;
  // Always bytes: WebKitGTK crashes when it has to read a Blob request body.
  const body = (options.body ?? new TextEncoder().encode(JSON.stringify(args))) as Uint8Array<ArrayBuffer>;

  const response = await fetch('/ipc/' + encodeURIComponent(command), { method: 'POST', headers, body });
  if (!response.ok) throw new CommandError(command, await refusalText(response), errorKindOf(response), errorCauseOf(response));
  const type = response.headers.get('content-type') ?? '';
  if (type.startsWith('application/octet-stream')) return (await response.arrayBuffer()) as T;
  const text = await response.text();
  return (text === '' ? null : JSON.parse(text)) as T;
}

// Events: one registry of handlers, fed by whichever channel the page has.
const handlers = new Map<string, Set<AnyHandler>>();
let source: EventSource | null = null;
const streamed = new Set<string>();

function dispatch(name: string, payload?: unknown): void {
  const set = handlers.get(name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(payload ?? null);
    } catch (error) {
      // One failing screen must not keep the event from the others.
      queueMicrotask(() => {
        throw error;
      });
    }
  }
}

if (typeof window !== 'undefined') window.__lumvaroEvent = dispatch;

function streamEvent(name: string): void {
  if (!token || typeof EventSource === 'undefined' || streamed.has(name)) return;
  if (!source) source = new EventSource('/events?token=' + encodeURIComponent(token));
  streamed.add(name);
  source.addEventListener(name, (event) => {
    const data = (event as MessageEvent<string>).data;
    let payload: unknown = null;
    try {
      payload = data ? JSON.parse(data) : null;
    } catch {
      payload = data;
    }
    dispatch(name, payload);
  });
}

/** Registers a handler for an event of the program; answers the function that removes it. */
export function listen<Name extends EventName>(name: Name, handler: (payload: ProgramEvents[Name]) => void): Unlisten {
  let set = handlers.get(name);
  if (!set) handlers.set(name, (set = new Set()));
  // The same function twice still counts once per registration.
  const entry: AnyHandler = (payload) => handler(payload as ProgramEvents[Name]);
  set.add(entry);
  streamEvent(name);
  return () => {
    handlers.get(name)?.delete(entry);
  };
}

/** How many handlers an event has now (the session's lock must leave none behind). */
export function listenerCount(name: EventName): number {
  return handlers.get(name)?.size ?? 0;
}

// Operations of the window itself. The window checks them against its own
// permission list; in headless mode there is no window and they are refused.
export const shellWindow = {
  maximize: () => invoke<null>('plugin:window|maximize'),
  destroy: () => invoke<null>('plugin:window|destroy'),
};

/** What the updater's check offers: `rid` is its handle for download and install. */
export interface UpdateOffer {
  rid: number;
  version: string;
  body?: string;
  rawJson?: Record<string, unknown> | null;
}

export type UpdaterDownloadEvent =
  | { id: number; event: 'Started'; data: { contentLength?: number | null } }
  | { id: number; event: 'Progress'; data: { chunkLength: number } };

// Download channels: each download gets its own number, so one download's steps never feed another's bar.
let nextChannel = 1;

// The updater and the process operations of the window (not routed in headless mode).
export const shellUpdater = {
  check: (headers: Array<[string, string]>, timeout: number) =>
    invoke<UpdateOffer | null>('plugin:updater|check', { headers, timeout }),
  /** Answers the handle of the downloaded bytes; `onEvent` sees this download's steps only. */
  download: async (rid: number, onEvent: (event: UpdaterDownloadEvent) => void) => {
    const channel = nextChannel++;
    const stop = listen('updater://download', (event) => {
      if (event && event.id === channel) onEvent(event);
    });
    try {
      return await invoke<number>('plugin:updater|download', { rid, onEvent: channel });
    } finally {
      stop();
    }
  },
  install: (rid: number, bytesRid: number) => invoke<null>('plugin:updater|install', { rid, bytesRid }),
  restart: () => invoke<null>('plugin:process|restart'),
};

/** The window's close button: the window holds the close back and tells the page. */
export const kCloseRequested = 'close-requested' satisfies EventName;

// The link opener of the window: addresses open in the system's own program,
// held by the window to its address scope.
export const shellOpener = {
  openUrl: (url: string) => invoke<null>('plugin:opener|open_url', { url }),
  /** Shows a saved file in the file manager. */
  reveal: (path: string) => invoke<null>('plugin:opener|reveal_item_in_dir', { paths: [path] }),
};
