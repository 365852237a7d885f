// The update flow's timings and the rules it reads from an offer.
import type { UpdateOffer } from '../../shared/bridge';

export const kFirstCheckDelay = 5000;
export const kCheckInterval = 6 * 60 * 60 * 1000;
/** No key, pointer or wheel input this long counts as a quiet restaurant. */
export const kQuietTime = 10 * 60 * 1000;
export const kReadyPoll = 30_000;
export const kCountdownSeconds = 60;
export const kSnooze = 60 * 60 * 1000;
/** A must-update offer installs at once only when it is found this soon after the page started. */
export const kMustUpdateWindow = 3 * 60 * 1000;
export const kCheckTimeout = 20_000;

/** When this page was loaded (not when someone logged in). */
export const pageStart = Date.now();

/** The restaurant may not refuse it: it installs even with automatic installs off. */
export function isRequired(offer: UpdateOffer | null): boolean {
  return offer?.rawJson?.rule === 'required';
}

export function isMustUpdate(offer: UpdateOffer | null): boolean {
  const value = offer?.rawJson?.must_update;
  return value === true || value === 1 || value === 'true' || value === '1';
}

export function isAutomatic(offer: UpdateOffer | null, autoSwitch: boolean): boolean {
  return autoSwitch || isRequired(offer) || isMustUpdate(offer);
}

/** The automatic-install switch: on unless `auto_update` is exactly "0". */
export function autoSwitchOf(setting: string | undefined): boolean {
  return setting !== '0';
}

/** The check's one header: the account key, trimmed. */
export function checkHeaders(accountKey: string | undefined): Array<[string, string]> {
  return [['x-lumvaro-key', (accountKey ?? '').trim()]];
}

export function percentOf(received: number, total: number): number {
  return total ? Math.round((received / total) * 100) : 0;
}
