// Pictures of print lines. A receipt printer's character set holds only
// ASCII, so a line with a Devanagari name (or a "·") is drawn on a canvas and
// sent as a 1-bit raster image; the bill picture for WhatsApp is drawn the
// same way. The pure steps are exported on their own for tests; the canvas
// and the fonts come in through `Drawing`, which the browser provides.
import QRCode from 'qrcode';
import { billLines, paperChars, printLine } from './layouts';
import type { Order, PrintLine, RasterImage, Settings } from '../records';

/** The part of a 2D canvas context the drawings use. */
export interface DrawingContext {
  fillStyle: unknown;
  font: string;
  textBaseline: CanvasTextBaseline;
  fillRect(x: number, y: number, width: number, height: number): void;
  fillText(text: string, x: number, y: number, maxWidth?: number): void;
  measureText(text: string): { width: number };
  getImageData(x: number, y: number, width: number, height: number): { data: ArrayLike<number> };
  scale(x: number, y: number): void;
  drawImage(image: CanvasImageSource, x: number, y: number, width: number, height: number): void;
}

export interface DrawingSurface {
  /** Null when the web view cannot give a 2D context. */
  context: DrawingContext | null;
  png(): Promise<Uint8Array | null>;
}

export interface Drawing {
  surface(width: number, height: number): DrawingSurface;
  /** Resolves once the faces of this font string that the text needs are loaded. */
  loadFont(font: string, text: string): Promise<void>;
  qrPicture(text: string): Promise<CanvasImageSource>;
}

export const browserDrawing: Drawing = {
  surface(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return {
      context: canvas.getContext('2d'),
      png: () =>
        new Promise((resolve) => {
          canvas.toBlob((blob) => {
            if (!blob) return resolve(null);
            blob.arrayBuffer().then(
              (buffer) => resolve(new Uint8Array(buffer)),
              () => resolve(null),
            );
          }, 'image/png');
        }),
    };
  },
  async loadFont(font, text) {
    try {
      // The bundled Devanagari face loads lazily; a canvas does not wait for it
      // and would draw the fallback (or nothing) on the first ticket.
      await document.fonts?.load(font, text || ' ');
    } catch {
      // A face that cannot load leaves the system fonts of the family list.
    }
  },
  async qrPicture(text) {
    const image = new Image();
    image.src = await QRCode.toDataURL(text, { margin: 1, width: 340 });
    await image.decode();
    return image;
  },
};

const kRasterFamilies = '"Courier New", "Nirmala UI", "Kohinoor Devanagari", "Noto Sans Devanagari", "Mangal", monospace';
const kImageFamilies = '"Courier New", Courier, "Nirmala UI", "Kohinoor Devanagari", "Noto Sans Devanagari", Mangal, monospace';

/** Beyond 7-bit ASCII, in a line the printer would otherwise print as text. */
export function needsRaster(line: PrintLine): boolean {
  return line.qr === undefined && line.image === undefined && /[^\x00-\x7f]/.test(line.text);
}

export interface TextRun {
  text: string;
  /** Character index where the run starts. */
  start: number;
}

/** Words joined by single blanks; two or more blanks end a run (a column gap). */
export function textRuns(text: string): TextRun[] {
  return [...text.matchAll(/[^ ]+(?: [^ ]+)*/g)].map((match) => ({ text: match[0], start: match.index }));
}

export interface PlacedRun {
  text: string;
  x: number;
  maxWidth: number;
}

/**
 * Keeps padded columns where the printer would put them: each run starts at its
 * character cell and may use the room up to half a cell before the next run.
 */
export function placeRuns(runs: readonly TextRun[], cell: number, canvasWidth: number): PlacedRun[] {
  return runs.map((run, i) => {
    const x = run.start * cell;
    const next = i + 1 < runs.length ? runs[i + 1].start * cell - cell / 2 : canvasWidth;
    return { text: run.text, x, maxWidth: Math.max(cell, next - x) };
  });
}

/** The font size, in pixels to one decimal, at which the digit "0" is `cell` wide, from its width at 20 px. */
export function fontSizeFor(zeroWidthAt20: number, cell: number): number {
  return Math.round((20 * cell * 10) / Math.max(1, zeroWidthAt20)) / 10;
}

/** RGBA pixels to rows of bits: dark pixels set, leftmost pixel in the top bit of each row's first byte. */
export function packBits(rgba: ArrayLike<number>, width: number, height: number): Uint8Array {
  const rowBytes = Math.ceil(width / 8);
  const out = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const luminance = 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
      if (luminance < 150) out[y * rowBytes + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return out;
}

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

const weightOf = (line: PrintLine) => (line.bold || line.large ? 'bold ' : '');

async function rasterImage(line: PrintLine, width: number, drawing: Drawing): Promise<RasterImage | null> {
  const scale = line.large ? 2 : 1;
  const canvasWidth = 12 * width;
  const height = 30 * scale;
  const cell = 12 * scale;
  const surface = drawing.surface(canvasWidth, height);
  const context = surface.context;
  if (!context) return null;

  const weight = weightOf(line);
  context.font = `${weight}20px ${kRasterFamilies}`;
  const font = `${weight}${fontSizeFor(context.measureText('0').width, cell)}px ${kRasterFamilies}`;
  await drawing.loadFont(font, line.text);

  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvasWidth, height);
  context.fillStyle = '#000';
  context.textBaseline = 'middle';
  context.font = font;
  const y = height / 2 + scale;
  if (line.center) {
    const text = line.text.trim();
    const measured = Math.min(context.measureText(text).width, canvasWidth);
    context.fillText(text, Math.max(0, (canvasWidth - measured) / 2), y, canvasWidth);
  } else {
    for (const run of placeRuns(textRuns(line.text), cell, canvasWidth)) context.fillText(run.text, run.x, y, run.maxWidth);
  }

  const pixels = context.getImageData(0, 0, canvasWidth, height).data;
  return { width_bytes: Math.ceil(canvasWidth / 8), height, data: toBase64(packBits(pixels, canvasWidth, height)) };
}

/**
 * Replaces every line the printer cannot print as text by its picture, for a
 * paper of `width` characters. Lines that are plain ASCII, QR lines and
 * pictures pass unchanged.
 */
export async function rasterizeLines(lines: PrintLine[], width: number, drawing: Drawing = browserDrawing): Promise<PrintLine[]> {
  if (!lines.some(needsRaster)) return lines;
  const out: PrintLine[] = [];
  for (const line of lines) {
    if (!needsRaster(line)) {
      out.push(line);
      continue;
    }
    const image = await rasterImage(line, width, drawing);
    // Without a canvas the line still prints, with "?" for what the printer
    // lacks: a bill with a garbled name beats no bill at the counter.
    out.push(image ? { ...printLine(''), image } : line);
  }
  return out;
}

const kQrHeight = 182;

/** The bill picture's size in layout units (it is drawn at twice that many pixels). */
export function billImageSize(lines: readonly PrintLine[], columns: number): { width: number; height: number } {
  // Tenths keep 35.2-unit rows exact, so the pixel height never gains a stray row.
  let tenths = 480;
  for (const line of lines) tenths += line.qr !== undefined ? kQrHeight * 10 : line.large ? 352 : 220;
  return { width: columns * 11 + 48, height: tenths / 10 };
}

/** The bill as a PNG picture for sharing; fails with "Couldn't draw the bill". */
export async function drawBillImage(order: Order, settings: Settings, drawing: Drawing = browserDrawing): Promise<Uint8Array> {
  const lines = billLines(order, settings);
  const { width, height } = billImageSize(lines, paperChars(settings.paper_width));
  const pictures = new Map<number, CanvasImageSource>();
  for (const [i, line] of lines.entries()) {
    if (line.qr !== undefined) pictures.set(i, await drawing.qrPicture(line.qr));
  }

  const surface = drawing.surface(width * 2, Math.ceil(height * 2));
  const context = surface.context;
  if (!context) throw new Error("Couldn't draw the bill");

  const fonts = new Map<string, string>();
  const fontOf = (line: PrintLine) => {
    const key = `${weightOf(line)}${line.large ? 'large' : ''}`;
    let font = fonts.get(key);
    if (font === undefined) {
      context.font = `${weightOf(line)}20px ${kImageFamilies}`;
      font = `${weightOf(line)}${fontSizeFor(context.measureText('0').width, line.large ? 16.5 : 11)}px ${kImageFamilies}`;
      fonts.set(key, font);
    }
    return font;
  };
  const textLines = lines.filter((line) => line.qr === undefined);
  for (const line of textLines) fontOf(line);
  const allText = textLines.map((line) => line.text).join(' ');
  for (const font of new Set(fonts.values())) await drawing.loadFont(font, allText);

  context.scale(2, 2);
  context.fillStyle = '#fff';
  context.fillRect(0, 0, width, height);
  context.fillStyle = '#1a1a1a';
  context.textBaseline = 'middle';
  let y = 24;
  for (const [i, line] of lines.entries()) {
    const picture = pictures.get(i);
    if (picture) {
      context.drawImage(picture, (width - 170) / 2, y + 6, 170, 170);
      y += kQrHeight;
      continue;
    }
    const lineHeight = line.large ? 35.2 : 22;
    context.font = fontOf(line);
    const text = line.center ? line.text.trim() : line.text;
    const x = line.center ? Math.max(24, (width - context.measureText(text).width) / 2) : 24;
    context.fillText(text, x, y + lineHeight / 2);
    y += lineHeight;
  }

  const png = await surface.png();
  if (!png || png.length === 0) throw new Error("Couldn't draw the bill");
  return png;
}
