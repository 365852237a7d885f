// The page's client for the vendor's online service. The program itself never
// calls the service: the page does, with the web view's fetch. Three forms of
// request: cloud requests (backups, keyed by headers), service requests (the
// feedback and menu services, keyed in the body) and report requests (problem
// reports and usage, sent with the identity block).
//
// Whatever happens, the account key stays out of every error text and log
// line: it goes only in the requests that need it.
import { APP_VERSION } from './update';
import type { Settings } from './records';

declare const __LUMVARO_SERVICE_URL__: string;
declare const __LUMVARO_LOCAL_SERVICE__: boolean;

/** The vendor's service, a value of the build. */
export const kBuiltInService: string = __LUMVARO_SERVICE_URL__;
/** Whether this build may talk plain http to a service on this computer (browser runs). */
export const kLocalServiceAllowed: boolean = __LUMVARO_LOCAL_SERVICE__;

export const kServiceTimeoutMs = 6_000;
export const kLongServiceTimeoutMs = 15_000;
/**
 * A whole backup goes up or comes down in one request: long enough for a slow
 * shop connection, but never a wait without end.
 */
export const kCloudTimeoutMs = 180_000;
/** Deeper answers are refused unread: nothing the service sends nests further. */
export const kMaxJsonDepth = 32;

export const kNoAccountKey = 'Enter your account key in Settings to use cloud backup.';
export const kCloudUnreachable = "Can't reach the Lumvaro cloud. Check the internet connection.";
export const kCloudFailed = 'Cloud backup failed.';
export const kNotHttps = 'The online service address must start with https://.';

/** The account key as every reader takes it. */
export function accountKeyOf(settings: Settings): string {
  return (settings.account_key ?? '').trim();
}

/** The service's base address: the setting or the built-in one, without trailing slashes. */
export function serviceBase(settings: Settings): string {
  const chosen = (settings.service_url ?? '').trim() || kBuiltInService;
  return chosen.replace(/\/+$/, '');
}

/**
 * Whether an address may carry the account key: https only, except plain http
 * to this computer's own service in builds that allow it.
 */
export function serviceAddressAllowed(address: string, localAllowed: boolean = kLocalServiceAllowed): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return url.hostname !== '';
  return localAllowed && url.protocol === 'http:' && url.hostname === 'localhost';
}

/** An address the service sent back (a bill link, the menu's page), or null unless it is https. */
export function httpsAddress(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const url = new URL(value.trim());
    return url.protocol === 'https:' && url.hostname !== '' ? url.href : null;
  } catch {
    return null;
  }
}

/** The first members of every report: who sends it. */
export interface ServiceIdentity {
  key: string;
  appVersion: string;
  os: 'Windows' | 'macOS' | 'other';
  outlet: string;
}

export function serviceIdentity(settings: Settings, userAgent: string = navigator.userAgent): ServiceIdentity {
  const os = userAgent.includes('Windows') ? 'Windows' : userAgent.includes('Mac') ? 'macOS' : 'other';
  return { key: accountKeyOf(settings), appVersion: APP_VERSION, os, outlet: settings.restaurant_name ?? '' };
}

/** JSON.parse behind a nesting limit; throws on deeper or unreadable text. */
export function parseJson(text: string, maxDepth: number = kMaxJsonDepth): unknown {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === '\\') i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === '[' || c === '{') {
      if (++depth > maxDepth) throw new SyntaxError('JSON nested too deeply');
    } else if (c === ']' || c === '}') depth--;
  }
  return JSON.parse(text);
}

function objectOf(text: string): Record<string, unknown> {
  try {
    const value = parseJson(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** A failure whose text is safe to show and to log: the key is never in it. */
export class ServiceError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ServiceError';
  }
}

function fail(message: string, key: string): ServiceError {
  return new ServiceError(key ? message.split(key).join('•••') : message);
}

function refusalOf(body: Record<string, unknown>): string | null {
  return typeof body.error === 'string' && body.error.trim() ? body.error : null;
}

interface Answer<T> {
  response: Response;
  /** The read answer, when the status was 2xx. */
  body: T | null;
  /** The raw text of a refusal. */
  refusal: string;
}

/**
 * One request with its time-out: the answer's status and body are read under
 * the same timer, so a service that stalls halfway through a body ends too.
 */
async function post<T>(
  address: string,
  init: { headers: Record<string, string>; body: BodyInit },
  timeoutMs: number,
  read: (response: Response) => Promise<T>,
): Promise<Answer<T>> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new DOMException('The request timed out.', 'TimeoutError')), timeoutMs);
  try {
    const response = await fetch(address, { method: 'POST', headers: init.headers, body: init.body, signal: abort.signal });
    if (!response.ok) return { response, body: null, refusal: await response.text().catch(() => '') };
    return { response, body: await read(response), refusal: '' };
  } finally {
    clearTimeout(timer);
  }
}

export type CloudAnswer = 'json' | 'bytes';

/**
 * A cloud-backup request, keyed by headers. The answer is read as JSON or as
 * bytes. A request that gets no answer fails with the unreachable sentence; a
 * refusal with the service's `error` text, else the generic one.
 */
export async function cloudRequest(settings: Settings, path: string, body: BodyInit, json: boolean, answer: 'json'): Promise<unknown>;
export async function cloudRequest(settings: Settings, path: string, body: BodyInit, json: boolean, answer: 'bytes'): Promise<Uint8Array>;
export async function cloudRequest(settings: Settings, path: string, body: BodyInit, json: boolean, answer: CloudAnswer): Promise<unknown> {
  const key = accountKeyOf(settings);
  if (!key) throw new ServiceError(kNoAccountKey);
  const base = serviceBase(settings);
  if (!serviceAddressAllowed(base)) throw new ServiceError(kNotHttps);
  const headers = {
    'x-lumvaro-key': key,
    'x-app-version': APP_VERSION,
    'content-type': json ? 'application/json' : 'application/octet-stream',
  };
  let result: Answer<Uint8Array | string>;
  try {
    result = await post(base + path, { headers, body }, kCloudTimeoutMs, async (response) =>
      answer === 'bytes' ? new Uint8Array(await response.arrayBuffer()) : response.text(),
    );
  } catch {
    throw fail(kCloudUnreachable, key);
  }
  if (!result.response.ok) throw fail(refusalOf(objectOf(result.refusal)) ?? kCloudFailed, key);
  if (answer === 'bytes') return result.body;
  try {
    return parseJson(String(result.body));
  } catch {
    throw fail(kCloudFailed, key);
  }
}

/** A request of the feedback and menu services: the key first in the JSON body. */
export async function serviceRequest(
  settings: Settings,
  path: string,
  fields: Record<string, unknown>,
  timeoutMs: number = kServiceTimeoutMs,
): Promise<Record<string, unknown>> {
  return objectOf(await serviceText(settings, path, fields, timeoutMs));
}

/** A service request whose answer is a list (the ratings); anything else reads as an empty list. */
export async function serviceListRequest(
  settings: Settings,
  path: string,
  fields: Record<string, unknown>,
  timeoutMs: number = kServiceTimeoutMs,
): Promise<unknown[]> {
  const text = await serviceText(settings, path, fields, timeoutMs);
  try {
    const value: unknown = parseJson(text);
    return Array.isArray(value) ? (value as unknown[]) : [];
  } catch {
    return [];
  }
}

async function serviceText(settings: Settings, path: string, fields: Record<string, unknown>, timeoutMs: number): Promise<string> {
  const key = accountKeyOf(settings);
  const result = await postJson(settings, path, { key, ...fields }, timeoutMs);
  if (!result.response.ok) throw fail(refusalOf(objectOf(result.refusal)) ?? 'Request failed', key);
  return result.body ?? '';
}

/**
 * A JSON body to a route of the service, its answer read as text. A network
 * failure or the time-out fails with the web view's own text, the key masked.
 */
async function postJson(settings: Settings, path: string, body: Record<string, unknown>, timeoutMs: number): Promise<Answer<string>> {
  const base = serviceBase(settings);
  if (!serviceAddressAllowed(base)) throw new ServiceError(kNotHttps);
  try {
    return await post(
      base + path,
      { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) },
      timeoutMs,
      (response) => response.text(),
    );
  } catch (error) {
    throw fail(error instanceof Error ? error.message : String(error), accountKeyOf(settings));
  }
}

/** A report (problems, usage, support): JSON in, JSON out (null when unreadable), "HTTP {status}" on refusal. */
export async function reportRequest(settings: Settings, path: string, body: Record<string, unknown>): Promise<unknown> {
  const result = await postJson(settings, path, body, kLongServiceTimeoutMs);
  if (!result.response.ok) throw new ServiceError(`HTTP ${result.response.status}`);
  // The status says the service took the report; an empty or unreadable answer
  // reads as nothing, or a batch it took would be sent again at every flush.
  try {
    return parseJson(result.body ?? '');
  } catch {
    return null;
  }
}
