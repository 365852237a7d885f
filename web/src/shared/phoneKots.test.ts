// What the page and the program decide alike of the KOTs phones send.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { marathi } from './i18n/dictionary';
import { printsKotByItself } from './printing';
import type { Printer, Settings } from './records';

// The program decides by the same table whether a phone's KOT waits to be printed at the counter.
interface KotPrinterCase {
  why: string;
  settings: Settings;
  stations: number;
  prints: boolean;
}
const cases: KotPrinterCase[] = JSON.parse(readFileSync(new URL('../../../test/kot_printer_cases.json', import.meta.url), 'utf8'));

const station = (n: number): Printer => ({ id: n + 1, name: `Station ${n + 1}`, host: '10.0.0.9', port: 9100, paperWidth: 48 });

describe('KOTs printed by themselves', () => {
  it.each(cases.map((c) => [c.why, c] as const))('%s', (_why, c) => {
    expect(printsKotByItself(c.settings, Array.from({ length: c.stations }, (_, n) => station(n)))).toBe(c.prints);
  });
});

describe('what the program says of a phone KOT it kept from the kitchen', () => {
  const header = readFileSync(new URL('../../../src/orders/phone_kots.h', import.meta.url), 'utf8');
  /** The program's sentence, joined from its string literal's pieces. */
  const sentence = (name: string) => {
    const literal = new RegExp(`${name} =((?:\\s*"[^"]*")+);`).exec(header)?.[1] ?? '';
    return [...literal.matchAll(/"([^"]*)"/g)].map((part) => part[1]).join('');
  };
  it.each([
    ['kPhoneKotNotPrintedInTime', /^No counter window printed/],
    ['kPhoneKotPrintingStopped', /^The counter stopped printing KOTs from phones/],
  ])('%s reads in Marathi in the alerts', (name, start) => {
    const said = sentence(name);
    expect(said).toMatch(start);
    expect(marathi[said]).toBeTruthy();
  });
});
