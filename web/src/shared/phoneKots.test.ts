// What the program says, by its own sentences, of the KOTs it keeps in the alerts, in the page's words.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { marathi } from './i18n/dictionary';

describe('what the program says of a KOT it kept from the kitchen or could not tell printed', () => {
  /** The program's sentence in a header of its own, joined from its string literal's pieces. */
  const sentence = (header: string, name: string) => {
    const text = readFileSync(new URL(`../../../src/orders/${header}`, import.meta.url), 'utf8');
    const literal = new RegExp(`${name} =((?:\\s*"[^"]*")+);`).exec(text)?.[1] ?? '';
    return [...literal.matchAll(/"([^"]*)"/g)].map((part) => part[1]).join('');
  };
  it.each([
    ['phone_kots.h', 'kPhoneKotNotPrintedInTime', /^No counter window printed/],
    ['phone_kots.h', 'kPhoneKotPrintingStopped', /^The counter stopped printing KOTs from phones/],
    ['print_claims.h', 'kPrintMayNotHavePrinted', /^A counter window was printing this KOT and never said/],
    ['kot_paper.h', 'kPrinterDroppedIt', /^The printer took this KOT, then dropped the connection/],
    ['kot_paper.h', 'kPrinterTookPart', /^The printer took only part of this KOT before it stopped/],
    ['kot_paper.h', 'kTakeBackToPrintAgain', /^A ticket whose dishes this take-back stops reached the kitchen's paper/],
    ['kot_paper.h', 'kTakeBackMayBeDue', /^A ticket whose dishes this take-back stops may have reached the kitchen's paper/],
  ])('%s %s reads in Marathi in the alerts', (header, name, start) => {
    const said = sentence(header, name);
    expect(said).toMatch(start);
    expect(marathi[said]).toBeTruthy();
  });
});
