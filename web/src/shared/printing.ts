// How every printed document reaches paper: the counter's bill printer over USB
// (the system spooler, CUPS), over the network, or through the web view's print
// dialog; and kitchen tickets split by kitchen station.
import QRCode from 'qrcode';
import { api } from './api';
import { errorCause } from './errors';
import type { Kot, KotDoubt, KotItem, Printer, PrintLine, Settings } from './records';
import { kotLines, paperChars, printLine, type KotMark } from './print/layouts';
import { rasterizeLines } from './print/raster';
import { recordError } from './reporting';
import './print/print.css';

export type PrinterMode = 'usb' | 'lan' | 'dialog';

export function printerMode(settings: Settings): PrinterMode {
  const type = settings.printer_type;
  if (type === 'usb') return (settings.printer_name ?? '').trim() ? 'usb' : 'dialog';
  if (type === 'dialog') return 'dialog';
  return (settings.printer_host ?? '').trim() ? 'lan' : 'dialog';
}

/** A silent receipt printer (USB or network), as opposed to the print dialog. */
export function isReceiptPrinter(settings: Settings): boolean {
  return printerMode(settings) !== 'dialog';
}

/**
 * A USB or network bill printer was chosen but never named: bills have no
 * printer to go to, and the print dialog stands in. The print dialog chosen
 * as such is a printer set up.
 */
export function billPrinterMissing(settings: Settings): boolean {
  const type = settings.printer_type;
  return (type === 'usb' || type === 'lan') && printerMode(settings) === 'dialog';
}

/**
 * A printer that takes KOTs without asking: a receipt printer for bills, or a kitchen station. Whether a KOT
 * prints by itself the program decides, by this and the "Auto-print KOT" setting as they are when it prints.
 */
export function kotPrinterSetUp(settings: Settings, stations: readonly Printer[]): boolean {
  return isReceiptPrinter(settings) || stations.length > 0;
}

/** The counter's printer as the program names it to the cashier: "Bill printer". */
export const kBillPrinterName = 'Bill';

/** A network printer's port: 9100 when the setting is empty, 0 or not a number. */
export function printerPort(value: string | number | null | undefined): number {
  const port = Number(value);
  return Number.isInteger(port) && port > 0 ? port : 9100;
}

/** Sends the drawer pulse through the bill printer; a print-dialog printer has no drawer. */
export async function openCashDrawer(settings: Settings): Promise<void> {
  const mode = printerMode(settings);
  if (mode === 'usb') await api.printRaw((settings.printer_name ?? '').trim(), [], false, true, true);
  if (mode === 'lan') {
    await api.printEscpos((settings.printer_host ?? '').trim(), printerPort(settings.printer_port), [], false, true, kBillPrinterName);
  }
}

/** The hidden container that alone reaches paper when the print dialog prints. */
export function printRootElement(): HTMLElement {
  let root = document.getElementById('print-root');
  if (!root) {
    root = document.createElement('div');
    root.id = 'print-root';
    document.body.append(root);
  }
  return root;
}

/**
 * Fills the hidden print copy with plain-text blocks and QR pictures, laid out
 * for the paper's characters a line, and opens the print dialog.
 */
async function printThroughDialog(lines: readonly PrintLine[], columns: 32 | 48): Promise<void> {
  const root = printRootElement();
  // Built aside first, so a failing QR leaves nothing half-made behind.
  const blocks: HTMLElement[] = [];
  for (const line of lines) {
    if (line.qr !== undefined) {
      const picture = document.createElement('img');
      picture.className = 'qr';
      picture.alt = '';
      picture.src = await QRCode.toDataURL(line.qr, { margin: 1, width: 180 });
      if (typeof picture.decode === 'function') await picture.decode().catch(() => {});
      blocks.push(picture);
      continue;
    }
    const block = document.createElement('pre');
    block.textContent = line.text || ' ';
    if (line.bold) block.classList.add('b');
    if (line.center) block.classList.add('c');
    if (line.large) block.classList.add('l');
    blocks.push(block);
  }
  root.className = `paper-${columns}`;
  root.replaceChildren(...blocks);
  window.print();
}

/** Prints on the bill printer; fails with the printer's own error sentence. */
export async function printLines(
  lines: PrintLine[],
  settings: Settings,
  options: { openDrawer?: boolean } = {},
): Promise<void> {
  const mode = printerMode(settings);
  if (mode === 'dialog') return printThroughDialog(lines, paperChars(settings.paper_width));
  const openDrawer = options.openDrawer ?? false;
  try {
    const sent = await rasterizeLines(lines, paperChars(settings.paper_width));
    if (mode === 'usb') {
      await api.printRaw((settings.printer_name ?? '').trim(), sent, true, openDrawer, settings.printer_status_check !== '0');
    } else {
      await api.printEscpos((settings.printer_host ?? '').trim(), printerPort(settings.printer_port), sent, true, openDrawer, kBillPrinterName);
    }
  } catch (error) {
    recordError(error, { source: 'print', mode, paperWidth: settings.paper_width ?? '' });
    throw error;
  }
}

/**
 * How a print that failed may have left part of it on paper, as the program names it beside its sentence:
 * `printer_reset`, a network printer took it whole, then dropped the connection (it may not have printed it, or only
 * part of it); `printer_took_part`, it took part of it before it stopped (that part may be on paper). Null when
 * nothing of it reached a printer.
 */
export type PrinterDoubt = KotDoubt['end'];

export function printerDoubt(error: unknown): PrinterDoubt | null {
  const cause = errorCause(error);
  return cause === 'printer_reset' || cause === 'printer_took_part' ? cause : null;
}

/** The mark of a ticket printed again after a printer that may have printed part of it; a copy stays a copy. */
function afterDoubt(mark: KotMark | undefined): KotMark {
  return mark === 'reprint' ? 'reprint' : 'part';
}

interface KotGroup {
  station: Printer | null;
  items: KotItem[];
}

/** Items of a station that is listed go there; everything else goes to the bill printer. In order of first item. */
function groupByStation(items: readonly KotItem[], stations: readonly Printer[]): KotGroup[] {
  const groups: KotGroup[] = [];
  for (const item of items) {
    const station = item.printerId === null ? null : (stations.find((s) => s.id === item.printerId) ?? null);
    let group = groups.find((g) => g.station === station);
    if (!group) groups.push((group = { station, items: [] }));
    group.items.push(item);
  }
  return groups;
}

/**
 * How a KOT went: the stations that failed (their part went to the bill
 * printer), and, when the bill printer itself failed, the part left to print
 * with the printer's error. Of that part, `unsure` are the items a printer may
 * have printed part of (`end` says how), the group it was printing when it
 * failed; the rest never reached a printer.
 */
export interface KotOutcome {
  failed: string[];
  unprinted: null | { rest: Kot; error: unknown; unsure: KotItem[]; end: PrinterDoubt | null };
}

/**
 * How a KOT is printed: `mark` says how late, and `mayStopUnprinted` are its CANCEL lines that may stop dishes of a
 * print that may not have reached the kitchen, which every part holding one says.
 */
export interface KotPrintOptions {
  mark?: KotMark;
  mayStopUnprinted?: readonly KotItem[];
}

/**
 * Prints a KOT on its kitchen stations and the rest on the bill printer; a
 * station that fails has its part printed on the bill printer instead, so the
 * kitchen never loses an order. When the bill printer fails, nothing more is
 * sent: the part left over is the failing group and those after it, so
 * printing it again gives no station the same dishes twice. `mark` says on
 * every part how late it is printed; a station's part printed on the bill
 * printer after the station may have printed part of it says so instead.
 */
export async function printKotParts(kot: Kot, settings: Settings, stations: Printer[], options: KotPrintOptions = {}): Promise<KotOutcome> {
  const { mark, mayStopUnprinted = [] } = options;
  const billWidth = paperChars(settings.paper_width);
  const failed: string[] = [];
  const groups = groupByStation(kot.items, stations);
  for (const [index, { station, items }] of groups.entries()) {
    const part: Kot = { ...kot, items };
    const stops = items.some((item) => mayStopUnprinted.includes(item));
    let stationDoubt: PrinterDoubt | null = null;
    try {
      if (!station) {
        await printLines(kotLines(part, billWidth, undefined, mark, stops), settings);
        continue;
      }
      const width = paperChars(station.paperWidth);
      try {
        const lines = await rasterizeLines(kotLines(part, width, station.name, mark, stops), width);
        await api.printEscpos((station.host ?? '').trim(), printerPort(station.port), lines, true, false, station.name);
      } catch (error) {
        // The program ends a failed print's connection so that the station gets nothing more of it, even once it
        // reads again: its part prints whole on the bill printer. What the station took before it stopped may be on
        // its paper too: the ticket on the bill printer tells the kitchen so, and the caller's sentence the cashier.
        failed.push(station.name);
        recordError(error, { source: 'kot-station', station: station.name });
        stationDoubt = printerDoubt(error);
        const shown = stationDoubt ? afterDoubt(mark) : mark;
        await printLines(
          [printLine(`** ${station.name} printer offline **`, { center: true, bold: true }), ...kotLines(part, billWidth, station.name, shown, stops)],
          settings,
        );
      }
    } catch (error) {
      const rest = groups.slice(index).flatMap((group) => group.items);
      // Items keep their kitchen station: printing the rest again routes them as before.
      const kept = kot.items.filter((item) => rest.includes(item));
      // The group it was printing may be on paper in part, on the bill printer or on its station; those after it never left.
      const end = printerDoubt(error) ?? stationDoubt;
      return { failed, unprinted: { rest: { ...kot, items: kept }, error, unsure: end ? items : [], end } };
    }
  }
  return { failed, unprinted: null };
}

/** `printKotParts` for a caller that only tells: answers the failed stations, or fails with the bill printer's error. */
export async function printKot(kot: Kot, settings: Settings, stations: Printer[], options: KotPrintOptions = {}): Promise<string[]> {
  const { failed, unprinted } = await printKotParts(kot, settings, stations, options);
  if (unprinted) throw unprinted.error;
  return failed;
}
