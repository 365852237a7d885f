// The Printers tab's rules: which connection the card shows, the test page,
// and what a kitchen station dialog stores.
import { printLine } from '../../shared/print/layouts';
import { printerPort, type PrinterMode } from '../../shared/printing';
import type { Printer, PrintLine, Settings } from '../../shared/records';

/** The stored connection, or the one a blank choice falls back on: the network when a host is set. */
export function shownConnection(form: Settings): PrinterMode {
  const type = form.printer_type ?? '';
  if (type === 'usb' || type === 'lan' || type === 'dialog') return type;
  return (form.printer_host ?? '').trim() ? 'lan' : 'dialog';
}

export function testPage(name: string, paperWidth: string | number | undefined): PrintLine[] {
  const width = Number(paperWidth) === 32 ? 32 : 48;
  return [
    printLine(name.trim() || 'Lumvaro', { center: true, bold: true, large: true }),
    printLine('Printer test OK', { center: true }),
    printLine('-'.repeat(width)),
  ];
}

export interface StationDraft {
  id?: number;
  name: string;
  host: string;
  port: string;
  paperWidth: string;
}

export function stationDraft(station?: Printer): StationDraft {
  if (!station) return { name: '', host: '', port: '9100', paperWidth: '48' };
  return {
    id: station.id,
    name: station.name,
    host: station.host,
    port: String(station.port),
    paperWidth: String(station.paperWidth),
  };
}

const paperOf = (text: string) => {
  const n = Number(text);
  return Number.isFinite(n) && n !== 0 ? n : 48;
};

export function stationRow(draft: StationDraft): Partial<Printer> {
  return {
    ...(draft.id !== undefined ? { id: draft.id } : {}),
    name: draft.name.trim(),
    host: draft.host.trim(),
    port: printerPort(draft.port),
    paperWidth: paperOf(draft.paperWidth),
  };
}
