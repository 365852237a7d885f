import { describe, expect, it } from 'vitest';
import { makeKot, makeOrder, makeOrderLine } from '../fixtures';
import { billLines, kotLines, printLine } from './layouts';
import {
  billImageSize,
  drawBillImage,
  fontSizeFor,
  packBits,
  placeRuns,
  rasterizeLines,
  textRuns,
  toBase64,
  type Drawing,
  type DrawingContext,
} from './raster';
import type { PrintLine } from '../records';

interface Drawn {
  text: string;
  x: number;
  y: number;
  maxWidth?: number;
  font: string;
}

/**
 * A canvas stand-in: every glyph is `zeroWidth` wide at 20 px, and each
 * fillText blackens the one pixel where its text starts, so the packed bits
 * show where the runs went.
 */
function fakeDrawing(options: { zeroWidth?: number; context?: boolean; png?: Uint8Array | null } = {}) {
  const zeroWidth = options.zeroWidth ?? 12;
  const log: string[] = [];
  const surfaces: { width: number; height: number; drawn: Drawn[]; pictures: number[][]; scale?: number[] }[] = [];
  const drawing: Drawing = {
    surface(width, height) {
      const pixels = new Uint8ClampedArray(width * height * 4).fill(255);
      const record = { width, height, drawn: [] as Drawn[], pictures: [] as number[][], scale: undefined as number[] | undefined };
      surfaces.push(record);
      const context: DrawingContext = {
        fillStyle: '',
        font: '',
        textBaseline: 'alphabetic',
        fillRect() {},
        fillText(text, x, y, maxWidth) {
          log.push(`draw ${context.font}`);
          record.drawn.push({ text, x, y, maxWidth, font: context.font });
          const i = (Math.floor(y) * width + Math.floor(x)) * 4;
          pixels.set([0, 0, 0], i);
        },
        measureText(text) {
          const size = Number(/([\d.]+)px/.exec(context.font)?.[1] ?? 10);
          return { width: (text.length * zeroWidth * size) / 20 };
        },
        getImageData: () => ({ data: pixels }),
        scale(x, y) {
          record.scale = [x, y];
        },
        drawImage(_image, x, y, w, h) {
          record.pictures.push([x, y, w, h]);
        },
      };
      return {
        context: options.context === false ? null : context,
        png: async () => (options.png === undefined ? new Uint8Array([0x89, 0x50, 0x4e, 0x47]) : options.png),
      };
    },
    loadFont: async (font, text) => {
      log.push(`load ${font} ${text}`);
    },
    qrPicture: async (text) => {
      log.push(`qr ${text}`);
      return {} as CanvasImageSource;
    },
  };
  return { drawing, log, surfaces };
}

function bitAt(data: string, widthBytes: number, x: number, y: number): boolean {
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  return (bytes[y * widthBytes + (x >> 3)] & (0x80 >> (x & 7))) !== 0;
}

describe('pure steps', () => {
  it('cuts a padded line into runs at gaps of two or more blanks', () => {
    expect(textRuns('पनीर मसाला (मोठा)   2  240.00    480.00')).toEqual([
      { text: 'पनीर मसाला (मोठा)', start: 0 },
      { text: '2', start: 20 },
      { text: '240.00', start: 23 },
      { text: '480.00', start: 33 },
    ]);
    expect(textRuns('  + चीज 30.00')).toEqual([{ text: '+ चीज 30.00', start: 2 }]);
    expect(textRuns('   ')).toEqual([]);
  });

  it('places each run at its cell and lets it use the room up to half a cell before the next', () => {
    expect(placeRuns(textRuns('Total  9'), 12, 576)).toEqual([
      { text: 'Total', x: 0, maxWidth: 78 },
      { text: '9', x: 84, maxWidth: 492 },
    ]);
    // A one-letter run squeezed before its neighbour still gets a whole cell.
    expect(placeRuns([{ text: 'a', start: 3 }, { text: 'b', start: 3 }], 24, 576)[0].maxWidth).toBe(24);
  });

  it.each([
    [12, 12, 20],
    [11, 12, 21.8],
    [12, 24, 40],
    [12.1, 11, 18.2],
    [0, 12, 240],
  ])('a "0" %f px wide at 20 px gives cells of %i px at size %f', (zero, cell, want) => {
    expect(fontSizeFor(zero, cell)).toBe(want);
  });

  it('packs dark pixels into bits, leftmost pixel first, rows padded to whole bytes', () => {
    const width = 10;
    const rgba = new Uint8ClampedArray(width * 2 * 4).fill(255);
    const paint = (x: number, y: number, rgb: number[]) => rgba.set(rgb, (y * width + x) * 4);
    paint(0, 0, [0, 0, 0]);
    paint(9, 0, [40, 40, 40]);
    paint(1, 1, [149, 149, 149]); // just below the threshold: black
    paint(8, 1, [150, 150, 150]); // at the threshold: white
    paint(2, 1, [255, 0, 0]); // red is dark enough (76)
    expect([...packBits(rgba, width, 2)]).toEqual([0x80, 0x40, 0x60, 0x00]);
  });

  it('encodes base64 like the platform, also past one chunk', () => {
    const bytes = Uint8Array.from({ length: 70_000 }, (_, i) => (i * 7) % 256);
    expect(toBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    expect(toBase64(new Uint8Array())).toBe('');
  });
});

describe('rasterizeLines', () => {
  const kot = makeKot({ items: [{ name: 'Paneer Tikka', qty: 1, note: '', printerId: null }] });

  it('draws only the KOT header line with "·" and leaves the others as text', async () => {
    const lines = kotLines(kot, 48, 'Kitchen');
    const { drawing } = fakeDrawing();
    const out = await rasterizeLines(lines, 48, drawing);
    expect(out.map((line) => (line.image ? 'image' : line.text))).toEqual(
      lines.map((line) => (line.text.includes('·') ? 'image' : line.text)),
    );
    const header = out[2];
    expect(header).toMatchObject({ text: '', bold: false, center: false, large: false });
    expect(header.image).toMatchObject({ width_bytes: 72, height: 30 });
    expect(atob(header.image!.data)).toHaveLength(72 * 30);
    expect(out[0]).toBe(lines[0]);
  });

  it.each([
    [48, false, 72, 30],
    [48, true, 72, 60],
    [32, false, 48, 30],
    [32, true, 48, 60],
  ])('on %i characters, large %s: %i bytes by %i rows', async (width, large, widthBytes, rows) => {
    const { drawing, surfaces } = fakeDrawing();
    const [line] = await rasterizeLines([printLine('साई भोजनालय', { large, center: true })], width, drawing);
    expect(line.image).toMatchObject({ width_bytes: widthBytes, height: rows });
    expect(atob(line.image!.data)).toHaveLength(widthBytes * rows);
    expect(surfaces[0]).toMatchObject({ width: width * 12, height: rows });
  });

  it('returns the same list when nothing needs a picture, and never draws QR or picture lines', async () => {
    const { drawing, surfaces } = fakeDrawing();
    const plain = [printLine('Bill: 12'), { ...printLine('upi://pay?pn=साई'), qr: 'upi://pay?pn=साई' }];
    expect(await rasterizeLines(plain, 48, drawing)).toBe(plain);
    const mixed = [...plain, printLine('Captain: रवी')];
    const out = await rasterizeLines(mixed, 48, drawing);
    expect(out.slice(0, 2)).toEqual(plain);
    expect(out[2].image).toBeDefined();
    expect(surfaces).toHaveLength(1);
  });

  it('keeps the columns of a padded line and loads the font before drawing', async () => {
    const { drawing, surfaces, log } = fakeDrawing({ zeroWidth: 11 });
    const text = 'पनीर (मोठा)                  2  240.00    480.00';
    const [line] = await rasterizeLines([printLine(text, { bold: true })], 48, drawing);
    const font = 'bold 21.8px "Courier New", "Nirmala UI", "Kohinoor Devanagari", "Noto Sans Devanagari", "Mangal", monospace';
    expect(surfaces[0].drawn.map(({ text: t, x, maxWidth }) => [t, x, maxWidth])).toEqual([
      ['पनीर (मोठा)', 0, 342],
      ['2', 348, 30],
      ['240.00', 384, 114],
      ['480.00', 504, 72],
    ]);
    expect(surfaces[0].drawn.every((d) => d.font === font && d.y === 16)).toBe(true);
    expect(log[0]).toBe(`load ${font} ${text}`);
    // The pixel where each run starts is set in the row of the baseline.
    for (const x of [0, 348, 384, 504]) expect(bitAt(line.image!.data, 72, x, 16)).toBe(true);
    expect(bitAt(line.image!.data, 72, 12, 16)).toBe(false);
  });

  it('centres the trimmed text of a centred line', async () => {
    const { drawing, surfaces } = fakeDrawing();
    await rasterizeLines([printLine('  05 Mar · Ravi  ', { center: true })], 32, drawing);
    // 13 characters of 12 px on a 384 px canvas.
    expect(surfaces[0].drawn).toMatchObject([{ text: '05 Mar · Ravi', x: (384 - 13 * 12) / 2, maxWidth: 384 }]);
  });

  it('prints the line as text when the web view gives no canvas', async () => {
    const { drawing } = fakeDrawing({ context: false });
    const line = printLine('Captain: रवी');
    expect(await rasterizeLines([line], 48, drawing)).toEqual([line]);
  });
});

describe('bill image', () => {
  const order = makeOrder({
    id: 7,
    orderType: 'takeaway',
    tableId: null,
    tableName: null,
    status: 'paid',
    subtotal: 10000,
    total: 10000,
    billNo: 'B7',
    createdAt: '2025-03-05 19:30:00',
    kotNos: '',
    items: [makeOrderLine({ name: 'मिसळ पाव', taxRate: 0 })],
    payments: [{ mode: 'upi', amount: 10000 }],
  });
  const settings = { restaurant_name: 'Sai', upi_id: 'sai@upi', print_upi_qr: 'all' };

  it('sizes the layout from its lines', () => {
    const lines: PrintLine[] = [printLine('A', { large: true }), printLine('B'), { ...printLine('x'), qr: 'x' }];
    expect(billImageSize(lines, 48)).toEqual({ width: 576, height: 48 + 35.2 + 22 + 182 });
    expect(billImageSize(lines, 32).width).toBe(400);
  });

  it.each([
    ['48', 1152],
    ['32', 800],
  ])('draws a %s-character bill %i pixels wide at scale 2, with its QR', async (paper, pixels) => {
    const { drawing, surfaces, log } = fakeDrawing();
    const png = await drawBillImage(order, { ...settings, paper_width: paper }, drawing);
    expect([...png]).toEqual([0x89, 0x50, 0x4e, 0x47]);
    const lines = billLines(order, { ...settings, paper_width: paper });
    const { width, height } = billImageSize(lines, Number(paper));
    const [surface] = surfaces;
    expect(surface).toMatchObject({ width: pixels, height: Math.ceil(height * 2), scale: [2, 2] });
    const qrAt = lines.findIndex((line) => line.qr);
    const qrTop = 24 + lines.slice(0, qrAt).reduce((sum, line) => sum + (line.large ? 35.2 : 22), 0) + 6;
    expect(surface.pictures).toEqual([[(width - 170) / 2, qrTop, 170, 170]]);
    expect(surface.drawn).toHaveLength(lines.length - 1);
    // Fonts load before the first glyph is drawn, with the bill's own text.
    expect(log.findIndex((entry) => entry.startsWith('draw'))).toBeGreaterThan(log.findLastIndex((entry) => entry.startsWith('load')));
    expect(log.some((entry) => entry.startsWith('load ') && entry.includes('मिसळ पाव'))).toBe(true);
  });

  it('fails with "Couldn\'t draw the bill" when no picture results', async () => {
    await expect(drawBillImage(order, settings, fakeDrawing({ png: null }).drawing)).rejects.toThrow("Couldn't draw the bill");
    await expect(drawBillImage(order, settings, fakeDrawing({ context: false }).drawing)).rejects.toThrow("Couldn't draw the bill");
  });

  it('passes on the QR generator refusing a text', async () => {
    const { drawing } = fakeDrawing();
    drawing.qrPicture = () => Promise.reject(new Error('The amount of data is too big to be stored in a QR Code'));
    await expect(drawBillImage(order, settings, drawing)).rejects.toThrow('too big');
  });
});
