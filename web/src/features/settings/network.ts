// Where the phones and the kitchen screen reach this PC, read from what the
// restaurant network service answers.
import type { LanInfo } from '../../shared/records';

/** "http://ip:port", or null while the service has no address to give. */
export function baseAddress(info: LanInfo | null): string | null {
  if (!info || !info.ip || info.port == null) return null;
  return `http://${info.ip}:${info.port}`;
}

/** The addresses to show and draw, only while the service serves on a LAN address. */
export function deviceAddresses(info: LanInfo | null): { waiter: string; kitchen: string } | null {
  const base = baseAddress(info);
  if (!info?.running || !base) return null;
  return { waiter: `${base}/`, kitchen: `${base}/kds` };
}

/** Why the tab shows no address: the first sentence and its values. */
export function offNote(info: LanInfo | null): { text: string; values?: { error: string } } {
  if (info?.running) return { text: 'This PC is not connected to a Wi-Fi / LAN network.' };
  if (info?.error) return { text: 'Not running: {error} Turn it on below, save and restart Lumvaro.', values: { error: info.error } };
  return { text: 'The local server is off. Turn it on below, save and restart Lumvaro.' };
}

/** Only a firewall known to block shows the fix; an unknown state shows nothing. */
export function firewallBlocks(info: LanInfo | null): boolean {
  return !!info?.running && info.firewall === false;
}

/** The tab's label, and its heading's subject, by the devices in use. */
export function devicesLabel(captain: boolean, kot: boolean): { tab: string; what: string } {
  if (captain && kot) return { tab: 'Waiter app & KDS', what: 'Waiter phones & kitchen screen' };
  if (captain) return { tab: 'Waiter app', what: 'Waiter phones' };
  return { tab: 'Kitchen display', what: 'Kitchen screen' };
}

/** Why the connect dialog has no code to show: the first reason that applies. */
export function unavailableReason(info: LanInfo | null, failure: string | null): { text: string; values?: { error: string } } {
  if (failure !== null) return { text: failure };
  if (info?.running && !info.ip) return { text: 'This PC is not connected to a Wi-Fi / LAN network.' };
  if (info?.error) return { text: 'Local server error: {error}', values: { error: info.error } };
  return { text: 'The local server is off. Turn it on in Settings → Devices and restart Lumvaro.' };
}
