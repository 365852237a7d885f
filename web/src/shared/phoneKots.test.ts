// What the program says of the KOTs phones send, in the page's words.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { marathi } from './i18n/dictionary';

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
