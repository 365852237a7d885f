// The page records its own failures in the program's report queue, so that
// support learns about them without the cashier having to describe them.
import { api } from './api';
import { errorText } from './errors';

const kRepeatWindowMs = 60_000;
const repeats = new Map<string, number>();
let currentScreen = '';

/** The shell tells which screen is shown; every report names it. */
export function setCurrentScreen(page: string): void {
  currentScreen = page;
}

function asError(value: unknown): Error {
  if (value instanceof Error) return value;
  if (typeof value === 'string') return new Error(value);
  return new Error(errorText(value));
}

/** Records a report unless the same one was recorded in the last minute. Never fails. */
export function recordError(value: unknown, extra: Record<string, unknown> = {}, kind = 'error'): void {
  try {
    const error = asError(value);
    const key = `${kind}|${error.message.slice(0, 200)}`;
    const now = Date.now();
    const last = repeats.get(key);
    if (last !== undefined && last > now - kRepeatWindowMs) return;
    repeats.set(key, now);
    api.telemetryRecord(kind, error.message, error.stack ?? '', { screen: currentScreen, ...extra }).catch(() => {});
  } catch {
    // Reporting must never become the failure.
  }
}

export function installErrorCapture(): void {
  window.addEventListener('error', (event) => {
    recordError(event.error ?? event.message, { source: 'window', file: event.filename, line: event.lineno });
  });
  window.addEventListener('unhandledrejection', (event) => {
    recordError(event.reason, { source: 'promise' });
  });
}
