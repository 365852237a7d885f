// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from './api';
import { CommandError, type ErrorCause } from './bridge';
import type { Kot, Printer, PrintLine } from './records';
import { makeKot } from './fixtures';
import { printLine } from './print/layouts';
import { isReceiptPrinter, openCashDrawer, printerMode, printerPort, printKot, printKotParts, printLines } from './printing';
import { recordError } from './reporting';

vi.mock('./api', () => ({ api: { printRaw: vi.fn(), printEscpos: vi.fn() } }));
vi.mock('./reporting', () => ({ recordError: vi.fn() }));
// The canvas is the browser's; here a drawn line shows as its text tagged with the paper width.
vi.mock('./print/raster', () => ({
  rasterizeLines: vi.fn(async (lines: PrintLine[], width: number) =>
    lines.map((line) => (/[^\x00-\x7f]/.test(line.text) && !line.qr ? { ...line, text: `[raster ${width}] ${line.text}` } : line)),
  ),
}));

const printRaw = vi.mocked(api.printRaw);
const printEscpos = vi.mocked(api.printEscpos);
const texts = (lines: unknown) => (lines as PrintLine[]).map((line) => line.text);

beforeEach(() => {
  printRaw.mockReset().mockResolvedValue(null);
  printEscpos.mockReset().mockResolvedValue(null);
  vi.mocked(recordError).mockReset();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('bill printer connection', () => {
  it.each([
    [{ printer_type: 'usb', printer_name: ' EPSON ' }, 'usb'],
    [{ printer_type: 'usb', printer_name: '  ', printer_host: '10.0.0.5' }, 'dialog'],
    [{ printer_type: 'dialog', printer_host: '10.0.0.5' }, 'dialog'],
    [{ printer_type: 'lan', printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_type: '', printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_type: 'other', printer_host: '10.0.0.5' }, 'lan'],
    [{ printer_type: 'lan', printer_host: ' ' }, 'dialog'],
    [{}, 'dialog'],
  ])('%j is %s', (settings, want) => {
    expect(printerMode(settings)).toBe(want);
    expect(isReceiptPrinter(settings)).toBe(want !== 'dialog');
  });

  it('falls back to port 9100 for an empty, zero or unreadable port', () => {
    expect(['', '0', 'abc', undefined, null, '-5', '91.5', '9101', 0, 9102].map(printerPort)).toEqual([
      9100, 9100, 9100, 9100, 9100, 9100, 9100, 9101, 9100, 9102,
    ]);
  });
});

describe('printLines', () => {
  const lines = [printLine('SPICE GARDEN', { center: true }), printLine('Captain: रवी')];

  it('sends a USB job through the spooler with the lines drawn for the bill paper', async () => {
    await printLines(lines, { printer_type: 'usb', printer_name: ' EPSON TM-T82 ', paper_width: '32' }, { openDrawer: true });
    expect(printRaw).toHaveBeenCalledTimes(1);
    const [name, sent, cut, drawer, status] = printRaw.mock.calls[0];
    expect([name, texts(sent), cut, drawer, status]).toEqual(['EPSON TM-T82', ['SPICE GARDEN', '[raster 32] Captain: रवी'], true, true, true]);

    await printLines(lines, { printer_type: 'usb', printer_name: 'EPSON', printer_status_check: '0' });
    expect(printRaw.mock.calls[1]).toEqual(['EPSON', expect.anything(), true, false, false]);
    expect(texts(printRaw.mock.calls[1][1])[1]).toBe('[raster 48] Captain: रवी');
  });

  it.each([
    ['abc', 9100],
    ['0', 9100],
    ['', 9100],
    ['9101', 9101],
  ])('sends a network job with port %j to %i, naming the bill printer', async (port, want) => {
    await printLines(lines, { printer_type: 'lan', printer_host: ' 192.168.1.50 ', printer_port: port });
    expect(printEscpos).toHaveBeenCalledWith('192.168.1.50', want, expect.any(Array), true, false, 'Bill');
    expect(printRaw).not.toHaveBeenCalled();
  });

  it('records a printer failure and fails with the printer\'s own sentence', async () => {
    const refusal = 'Printer "EPSON" is out of paper or the paper is stuck.';
    printRaw.mockRejectedValueOnce(refusal);
    await expect(printLines(lines, { printer_type: 'usb', printer_name: 'EPSON', paper_width: '32' })).rejects.toBe(refusal);
    expect(recordError).toHaveBeenCalledWith(refusal, { source: 'print', mode: 'usb', paperWidth: '32' });

    const silent = 'Bill printer (10.0.0.5:9100) did not answer. Nothing is lost: check that the printer is switched on and connected to the network, then print again.';
    printEscpos.mockRejectedValueOnce(silent);
    await expect(printLines(lines, { printer_host: '10.0.0.5' })).rejects.toBe(silent);
    expect(recordError).toHaveBeenLastCalledWith(expect.anything(), { source: 'print', mode: 'lan', paperWidth: '' });
  });

  it('fills the print copy with plain text and QR pictures and opens the print dialog', async () => {
    const root = document.createElement('div');
    root.id = 'print-root';
    root.className = 'old';
    root.append(document.createElement('span'));
    document.body.append(root);
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});

    await printLines(
      [
        printLine('KOT #7', { center: true, bold: true, large: true }),
        printLine(''),
        printLine('<b>Asha</b> & co', { bold: true }),
        { ...printLine('upi://pay?pa=a%40b'), qr: 'upi://pay?pa=a%40b' },
      ],
      { printer_type: 'dialog', printer_host: '10.0.0.5' },
      { openDrawer: true },
    );

    expect(root.className).toBe('paper-48');
    const blocks = [...root.children];
    expect(blocks.map((el) => [el.tagName, el.className, el.textContent])).toEqual([
      ['PRE', 'b c l', 'KOT #7'],
      ['PRE', '', ' '],
      ['PRE', 'b', '<b>Asha</b> & co'],
      ['IMG', 'qr', ''],
    ]);
    expect(blocks[2].children).toHaveLength(0);
    expect((blocks[3] as HTMLImageElement).src).toMatch(/^data:image\/png;base64,/);
    expect(print).toHaveBeenCalledTimes(1);
    expect(printRaw).not.toHaveBeenCalled();
    expect(printEscpos).not.toHaveBeenCalled();
    root.remove();
  });

  it.each([
    [{}, 'paper-48'],
    [{ paper_width: '48' }, 'paper-48'],
    [{ paper_width: '32' }, 'paper-32'],
    [{ paper_width: 'abc' }, 'paper-48'],
  ])('lays the print copy out for the paper of %j', async (paper, want) => {
    vi.spyOn(window, 'print').mockImplementation(() => {});
    await printLines([printLine('Sub Total')], { printer_type: 'dialog', ...paper });
    expect(document.getElementById('print-root')!.className).toBe(want);
    document.getElementById('print-root')!.remove();
  });
});

describe('openCashDrawer', () => {
  it('pulses the drawer through a USB or network printer and does nothing for the print dialog', async () => {
    await openCashDrawer({ printer_type: 'dialog', printer_name: 'EPSON' });
    await openCashDrawer({ printer_type: 'usb', printer_name: '' });
    expect(printRaw).not.toHaveBeenCalled();
    expect(printEscpos).not.toHaveBeenCalled();

    await openCashDrawer({ printer_type: 'usb', printer_name: ' EPSON ', printer_status_check: '0' });
    expect(printRaw).toHaveBeenCalledWith('EPSON', [], false, true, true);
    await openCashDrawer({ printer_host: '10.0.0.5', printer_port: '0' });
    expect(printEscpos).toHaveBeenCalledWith('10.0.0.5', 9100, [], false, true, 'Bill');
  });
});

describe('printKot', () => {
  const stations: Printer[] = [
    { id: 1, name: 'Kitchen', host: '192.168.1.21', port: 9100, paperWidth: 48 },
    { id: 2, name: 'Bar', host: ' 192.168.1.22 ', port: 0, paperWidth: '32' },
  ];
  const settings = { printer_type: 'usb', printer_name: 'EPSON', paper_width: '32' };
  const item = (name: string, printerId: number | null) => ({ name, qty: 1, note: '', printerId });
  const kot = (...items: Kot['items']) => makeKot({ items });
  const mixed = kot(item('Paneer Tikka', 1), item('Lime Soda', 2), item('Water', null), item('Dal Fry', 1), item('Old Special', 99));
  /** Header and item rows of a printed ticket (separators and column heads left out). */
  const ticket = (lines: unknown) => texts(lines).filter((text) => !/^-+$/.test(text) && text !== 'Qty  Item');

  it('prints each station its own items and the rest, a deleted station included, on the bill printer', async () => {
    expect(await printKot(mixed, settings, stations)).toEqual([]);
    expect(printEscpos.mock.calls.map(([host, port, lines, cut, drawer, name]) => [host, port, ticket(lines), cut, drawer, name])).toEqual([
      ['192.168.1.21', 9100, ['KOT #7', 'Table T4', '[raster 48] 05 Mar, 07:31 pm · Ravi · Kitchen', '  1  Paneer Tikka', '  1  Dal Fry'], true, false, 'Kitchen'],
      ['192.168.1.22', 9100, ['KOT #7', 'Table T4', '[raster 32] 05 Mar, 07:31 pm · Ravi · Bar', '  1  Lime Soda'], true, false, 'Bar'],
    ]);
    expect(printRaw.mock.calls.map(([name, lines]) => [name, ticket(lines)])).toEqual([
      ['EPSON', ['KOT #7', 'Table T4', '[raster 32] 05 Mar, 07:31 pm · Ravi', '  1  Water', '  1  Old Special']],
    ]);
  });

  it.each([
    ['reprint', '** REPRINT **'],
    ['late', '** PRINTED LATE **'],
  ] as const)('marks a ticket %s under the number on every station, the bill printer and a station printed there instead', async (mark, said) => {
    printEscpos.mockImplementation(async (host) => {
      if (host === '192.168.1.21') throw 'not reachable';
      return null;
    });
    expect(await printKot(mixed, settings, stations, { mark })).toEqual(['Kitchen']);
    const jobs = [...printEscpos.mock.calls.map((call) => call[2]), ...printRaw.mock.calls.map((call) => call[1])];
    const heads = jobs.map((lines) => ticket(lines).filter((text) => !text.startsWith('** Kitchen')).slice(0, 3));
    expect(heads).toEqual(Array.from({ length: 4 }, () => ['KOT #7', said, 'Table T4']));
  });

  // Only a part holding a CANCEL line that may stop dishes that never printed says so, wherever it prints.
  it('says on the parts that hold them that CANCEL lines may stop dishes that never printed', async () => {
    const cancel = { name: 'Dal Fry', qty: -1, note: '', printerId: 1 };
    const taken = kot(item('Lime Soda', 2), cancel, item('Water', null));
    printEscpos.mockImplementation(async (host) => {
      if (host === '192.168.1.21') throw 'not reachable';
      return null;
    });
    expect(await printKot(taken, settings, stations, { mark: 'late', mayStopUnprinted: [cancel] })).toEqual(['Kitchen']);
    const parts = [...printEscpos.mock.calls.map((call) => call[2]), ...printRaw.mock.calls.map((call) => call[1])].map((lines) =>
      ticket(lines).filter((text) => text.startsWith('**')),
    );
    expect(parts).toEqual([
      ['** PRINTED LATE **'],
      ['** PRINTED LATE **', '** MAY STOP UNPRINTED DISHES **'],
      ['** Kitchen printer offline **', '** PRINTED LATE **', '** MAY STOP UNPRINTED DISHES **'],
      ['** PRINTED LATE **'],
    ]);
  });

  it('prints a ticket of one station only there', async () => {
    await printKot(kot(item('Paneer Tikka', 1), item('Dal Fry', 1)), settings, stations);
    expect(printEscpos).toHaveBeenCalledTimes(1);
    expect(printRaw).not.toHaveBeenCalled();
  });

  it('prints the part of a station that is off on the bill printer under a banner and names the station', async () => {
    const offline = 'Printer 192.168.1.21:9100 not reachable: connection refused';
    printEscpos.mockImplementation(async (host) => {
      if (host === '192.168.1.21') throw offline;
      return null;
    });
    expect(await printKot(mixed, settings, stations)).toEqual(['Kitchen']);
    expect(recordError).toHaveBeenCalledWith(offline, { source: 'kot-station', station: 'Kitchen' });
    expect(printEscpos).toHaveBeenCalledTimes(2);
    expect(printRaw).toHaveBeenCalledTimes(2);
    const [banner, ...rest] = printRaw.mock.calls[0][1];
    expect(banner).toEqual(printLine('** Kitchen printer offline **', { center: true, bold: true }));
    // Laid out again for the bill printer's 58 mm paper, not the station's 80 mm.
    expect(ticket(rest)).toEqual(['KOT #7', 'Table T4', '[raster 32] 05 Mar, 07:31 pm · Ravi · Kitchen', '  1  Paneer Tikka', '  1  Dal Fry']);
    expect(rest[3].text).toBe('-'.repeat(32));
    expect(ticket(printRaw.mock.calls[1][1])).toEqual(['KOT #7', 'Table T4', '[raster 32] 05 Mar, 07:31 pm · Ravi', '  1  Water', '  1  Old Special']);
  });

  // A station whose printer took part of its ticket, or took it and dropped the connection, may have put part of it on
  // its paper: the ticket printed instead on the bill printer tells the kitchen so, unless it is a copy anyway.
  const stopped = (cause: ErrorCause | null) => new CommandError('print_escpos', 'Kitchen printer stopped taking the print part-way.', 'refused', cause);
  it.each([
    ['refused the connection', null, undefined, null],
    ['refused the connection, printed late', null, 'late', '** PRINTED LATE **'],
    ['took part of it', 'printer_took_part', undefined, '** PART MAY HAVE PRINTED **'],
    ['took it and dropped the connection', 'printer_reset', undefined, '** PART MAY HAVE PRINTED **'],
    ['took part of it, printed late', 'printer_took_part', 'late', '** PART MAY HAVE PRINTED **'],
    ['took part of a reprint', 'printer_took_part', 'reprint', '** REPRINT **'],
  ] as const)('a station that %s has its ticket on the bill printer marked so', async (_, cause, mark, said) => {
    printEscpos.mockImplementation(async (host) => {
      if (host === '192.168.1.21') throw stopped(cause);
      return null;
    });
    expect(await printKot(mixed, settings, stations, mark ? { mark } : {})).toEqual(['Kitchen']);
    const [banner, ...rest] = printRaw.mock.calls[0][1];
    expect(banner.text).toBe('** Kitchen printer offline **');
    expect(ticket(rest).slice(0, 3)).toEqual(said ? ['KOT #7', said, 'Table T4'] : ['KOT #7', 'Table T4', '[raster 32] 05 Mar, 07:31 pm · Ravi · Kitchen']);
  });

  it('stops when the bill printer itself fails', async () => {
    printRaw.mockRejectedValue('Printer "EPSON" has its cover open.');
    await expect(printKot(kot(item('Water', null), item('Paneer Tikka', 1)), settings, stations)).rejects.toBe(
      'Printer "EPSON" has its cover open.',
    );
    expect(printEscpos).not.toHaveBeenCalled();
  });

  // Printing the rest again must give no station the same dishes twice.
  it.each([
    ['after both stations printed', [], [], ['Water', 'Old Special'], 2],
    ['with the first station off too', ['192.168.1.21'], ['Kitchen'], ['Paneer Tikka', 'Lime Soda', 'Water', 'Dal Fry', 'Old Special'], 1],
  ])('answers the part the bill printer did not take when it fails %s', async (_, off, failed, rest, stationJobs) => {
    const cover = 'Printer "EPSON" has its cover open.';
    printRaw.mockRejectedValue(cover);
    printEscpos.mockImplementation(async (host) => {
      if (off.includes(host)) throw 'not reachable';
      return null;
    });
    const outcome = await printKotParts(mixed, settings, stations);
    expect(outcome.failed).toEqual(failed);
    expect(outcome.unprinted?.error).toBe(cover);
    expect(outcome.unprinted?.rest).toEqual({ ...mixed, items: mixed.items.filter((i) => rest.includes(i.name)) });
    expect(printEscpos).toHaveBeenCalledTimes(stationJobs);
    expect(printRaw).toHaveBeenCalledTimes(1);
  });

  // The group it was printing when it failed may be on paper in part; those after it never reached a printer.
  it.each([
    ['refused', null, null, []],
    ['took part of the station\'s ticket on the bill printer', null, 'printer_took_part', ['Paneer Tikka', 'Dal Fry']],
    ['took the station\'s ticket and dropped the connection', null, 'printer_reset', ['Paneer Tikka', 'Dal Fry']],
    ['refused the station\'s ticket the station took part of', 'printer_took_part', null, ['Paneer Tikka', 'Dal Fry']],
  ] as const)('answers which items a printer may have printed part of when the bill printer %s', async (_, station, bill, unsure) => {
    const lan = { printer_type: 'lan', printer_host: '192.168.1.5', paper_width: '32' };
    printEscpos.mockImplementation(async (host) => {
      if (host === '192.168.1.21') throw stopped(station);
      if (host === '192.168.1.5') throw bill ? new CommandError('print_escpos', 'Bill printer stopped.', 'refused', bill) : 'not reachable';
      return null;
    });
    const outcome = await printKotParts(mixed, lan, stations);
    expect(outcome.unprinted?.unsure.map((i) => i.name)).toEqual(unsure);
    expect(outcome.unprinted?.end).toBe(bill ?? station);
    expect(outcome.unprinted?.rest.items.map((i) => i.name)).toEqual(mixed.items.map((i) => i.name));
  });

  it('opens the print dialog only for the bill printer\'s part when that is the bill printer', async () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    await printKot(kot(item('Paneer Tikka', 1), item('Water', null)), { printer_type: 'dialog' }, stations);
    expect(printEscpos).toHaveBeenCalledTimes(1);
    expect(print).toHaveBeenCalledTimes(1);
    expect(document.getElementById('print-root')!.textContent).toContain('Water');
  });
});
