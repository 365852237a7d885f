import { describe, expect, it } from 'vitest';
import { marathi } from '../i18n/dictionary';
import { translateWith, type Values } from '../i18n/translate';
import { restoreRefusalText } from './refusal';

const inMarathi = (text: string, values?: Values) => translateWith(marathi, 'mr', text, values);
const inEnglish = (text: string, values?: Values) => translateWith(marathi, 'en', text, values);

describe('a refused restore', () => {
  const differ = "This backup's tables differ from Lumvaro's, so it was not restored.";
  const atPax = `${differ} The value Lumvaro could not have written is in orders row 12, column pax.`;
  const lineWithoutOrder = `${differ} In order_items row 3, column order_id names a row of orders that the backup does not hold.`;
  const noOwner = 'This backup has no active owner, so it was not restored.';

  it('names the place in Marathi too, after the refusal', () => {
    expect(restoreRefusalText(inMarathi, atPax)).toBe(
      `${marathi[differ]} Lumvaro ने लिहिली नसती अशी किंमत orders टेबलच्या 12 क्रमांकाच्या ओळीत, pax कॉलममध्ये आहे.`,
    );
    expect(restoreRefusalText(inEnglish, atPax)).toBe(atPax);
  });

  it('names the row whose reference finds nothing, in both languages', () => {
    expect(restoreRefusalText(inMarathi, lineWithoutOrder)).toBe(
      `${marathi[differ]} order_items टेबलच्या 3 क्रमांकाच्या ओळीतील order_id कॉलम orders टेबलमधील ज्या ओळीचा उल्लेख करतो, ती ओळ या बॅकअपमध्ये नाही.`,
    );
    expect(restoreRefusalText(inEnglish, lineWithoutOrder)).toBe(lineWithoutOrder);
  });

  it('translates any other sentence by its exact text', () => {
    expect(restoreRefusalText(inMarathi, differ)).toBe(marathi[differ]);
    expect(restoreRefusalText(inMarathi, noOwner)).toBe('या बॅकअपमध्ये एकही सक्रिय मालक नाही, म्हणून तो परत आणला नाही.');
    expect(restoreRefusalText(inMarathi, 'Backup file not found.')).toBe('Backup file not found.');
  });
});
