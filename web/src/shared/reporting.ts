// The page records its own failures in the program's report queue, so that
// support learns about them without the cashier having to describe them, and
// sends that queue to the online service when the owner allows it.
import { api } from './api';
import { errorText } from './errors';
import type { Settings } from './records';
import { reportRequest, ServiceError, serviceIdentity } from './service';
import { switchOn } from './switches';
import { APP_VERSION } from './update';

const kRepeatWindowMs = 60_000;
export const kFlushDelayMs = 20_000;
const kTakeLimit = 50;
const kMaxBatches = 5;
const kProblemLimit = 600;
const repeats = new Map<string, number>();
let currentScreen = '';
let flushRunning = false;
const recordedListeners = new Set<() => void>();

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
    api
      .telemetryRecord(kind, error.message, error.stack ?? '', { screen: currentScreen, ...extra })
      .then(() => {
        for (const listener of recordedListeners) listener();
      })
      .catch(() => {});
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

/** Sending is the owner's choice: only an explicit "0" turns it off. */
function telemetryOn(settings: Settings): boolean {
  return switchOn(settings, 'telemetry_enabled');
}

/**
 * From now until the answered stop: a burst of recorded errors goes out once,
 * a while after its last report, with the settings as they are then.
 */
export function flushAfterBursts(settingsNow: () => Settings): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const listener = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      flushReports(settingsNow()).catch(() => {});
    }, kFlushDelayMs);
  };
  recordedListeners.add(listener);
  return () => {
    recordedListeners.delete(listener);
    if (timer !== null) clearTimeout(timer);
  };
}

/**
 * Sends the queued reports in batches and acknowledges each batch only after
 * the service took it, so a failure leaves the rest queued for the next try.
 * A flush asked for while one runs does nothing.
 */
export async function flushReports(settings: Settings, force = false): Promise<void> {
  if (flushRunning || !(force || telemetryOn(settings)) || !navigator.onLine) return;
  flushRunning = true;
  try {
    const identity = serviceIdentity(settings);
    for (let batch = 0; batch < kMaxBatches; batch++) {
      const rows = await api.telemetryTake(kTakeLimit);
      if (rows.length === 0) break;
      await reportRequest(settings, '/api/report', { ...identity, reports: rows.map((row) => row.report) });
      await api.telemetryAck(rows.map((row) => row.id));
    }
  } finally {
    flushRunning = false;
  }
}

/** The week's usage, only while telemetry is on. */
export async function sendUsageReport(settings: Settings): Promise<void> {
  if (!telemetryOn(settings) || !navigator.onLine) return;
  const usage = await api.usageReport(7);
  await reportRequest(settings, '/api/usage', { ...serviceIdentity(settings), days: usage.days, snapshot: usage.snapshot });
}

/** The reporting step of the online cycle: each half may fail alone. */
export async function reportingCycle(settings: Settings): Promise<void> {
  await flushReports(settings).catch(() => {});
  await sendUsageReport(settings).catch(() => {});
}

export interface SupportSession {
  kind: string;
  link?: string;
  code?: string;
  note?: string;
}

export interface SupportAnswer {
  session?: SupportSession | null;
  contact?: { whatsapp?: string };
}

/** Asks the service whether a support session waits for this restaurant. */
export async function fetchSupport(settings: Settings): Promise<SupportAnswer> {
  const answer = await reportRequest(settings, '/api/support', { ...serviceIdentity(settings) });
  // Only an answer that says so ends a session the page holds.
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) throw new ServiceError('Request failed');
  return answer;
}

/**
 * Sends the problem the user typed with the summary they were shown. With
 * telemetry on it goes through the queue, which is sent whole at once. With
 * telemetry off only the problem itself leaves the computer, straight away;
 * it is queued only when that fails, so it is not lost. Answers whether it
 * was confirmed as sent.
 */
export async function reportProblem(settings: Settings, text: string, shownDetails?: string): Promise<boolean> {
  // The summary goes as the user read it; it names the moment it was made.
  const details = shownDetails ?? (await api.supportDetails().catch(() => ''));
  const message = text.trim().slice(0, kProblemLimit) || 'Problem reported';
  const context = { screen: currentScreen, details };
  if (!telemetryOn(settings)) {
    const report = {
      appVersion: APP_VERSION,
      context,
      kind: 'problem',
      message,
      occurredAt: String(Math.floor(Date.now() / 1000)),
      stack: '',
    };
    try {
      if (!navigator.onLine) throw new Error('offline');
      await reportRequest(settings, '/api/report', { ...serviceIdentity(settings), reports: [report] });
      return true;
    } catch {
      await api.telemetryRecord('problem', message, '', context);
      return false;
    }
  }
  await api.telemetryRecord('problem', message, '', context);
  try {
    await flushReports(settings, true);
    return (await api.telemetryTake(1)).length === 0;
  } catch {
    return false;
  }
}
