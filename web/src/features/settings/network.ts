// Where the phones and the kitchen screen reach this PC, read from what the
// restaurant network service answers.
import type { Values } from '../../shared/i18n/translate';
import type { LanInfo } from '../../shared/records';

/** "http://ip:port", or null while the service has no address to give. */
export function baseAddress(info: LanInfo | null): string | null {
  if (!info || !info.ip || info.port == null) return null;
  return `http://${info.ip}:${info.port}`;
}

/**
 * The addresses to show and draw, only while the service serves on a LAN
 * address. With `admit`, they carry that admission code: a device that opens
 * one is let in at its first right PIN however many strangers crowd the network.
 */
export function deviceAddresses(info: LanInfo | null, admit: string | null = null): { waiter: string; kitchen: string } | null {
  const base = baseAddress(info);
  if (!info?.running || !base) return null;
  const query = admit ? `?admit=${encodeURIComponent(admit)}` : '';
  return { waiter: `${base}/${query}`, kitchen: `${base}/kds${query}` };
}

/** A sentence to translate and the values that fill it. */
export interface Note {
  text: string;
  values?: Values;
}

/** Why the tab shows no address: the first sentence and its values. Saving the server's settings starts it. */
export function offNote(info: LanInfo | null): Note {
  if (info?.running) return { text: 'This PC is not connected to a Wi-Fi / LAN network.' };
  if (info?.portInUse != null) {
    return { text: 'Another program is using port {port}. Choose another port below and save.', values: { port: info.portInUse } };
  }
  if (info?.error) return { text: 'Not running: {error}', values: { error: info.error } };
  return { text: 'The local server is off. Turn it on below and save.' };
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

/**
 * Why the connect dialog has no code to show: the first reason that applies.
 * `tab` is the shown name of the settings tab that holds the server's settings.
 */
export function unavailableReason(info: LanInfo | null, failure: string | null, tab: string): Note {
  if (failure !== null) return { text: failure };
  if (info?.running && !info.ip) return { text: 'This PC is not connected to a Wi-Fi / LAN network.' };
  if (info?.portInUse != null) {
    return { text: 'Another program is using port {port}. Choose another port in Settings → {tab}.', values: { port: info.portInUse, tab } };
  }
  if (info?.error) return { text: 'Local server error: {error}', values: { error: info.error } };
  return { text: 'The local server is off. Turn it on in Settings → {tab}.', values: { tab } };
}
