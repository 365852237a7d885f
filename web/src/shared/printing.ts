// How the bill printer is reached, as far as the header needs it today: the
// effective connection and the cash drawer's pulse.
import { api } from './api';
import type { Settings } from './settings';

export type PrinterMode = 'usb' | 'lan' | 'dialog';

export function printerMode(settings: Settings): PrinterMode {
  const type = settings.printer_type;
  if (type === 'usb') return (settings.printer_name ?? '').trim() ? 'usb' : 'dialog';
  if (type === 'dialog') return 'dialog';
  return (settings.printer_host ?? '').trim() ? 'lan' : 'dialog';
}

/** A network printer's port: 9100 when the setting is empty, 0 or not a number. */
export function printerPort(value: string | undefined): number {
  const port = Number(value);
  return Number.isInteger(port) && port > 0 ? port : 9100;
}

/** Sends the drawer pulse through the bill printer; a print-dialog printer has no drawer. */
export async function openCashDrawer(settings: Settings): Promise<void> {
  const mode = printerMode(settings);
  if (mode === 'usb') await api.printRaw((settings.printer_name ?? '').trim(), [], false, true, true);
  if (mode === 'lan') await api.printEscpos((settings.printer_host ?? '').trim(), printerPort(settings.printer_port), [], false, true);
}
