import { describe, expect, it } from 'vitest';
import { marathi } from '../i18n/dictionary';
import { translateWith, type Values } from '../i18n/translate';
import { restoreRefusalText } from './refusal';

const inMarathi = (text: string, values?: Values) => translateWith(marathi, 'mr', text, values);
const inEnglish = (text: string, values?: Values) => translateWith(marathi, 'en', text, values);

describe('a refused restore', () => {
  const differ = "This backup's tables differ from Lumvaro's, so it was not restored.";
  const atPax = `${differ} The value Lumvaro could not have written is in orders row 12, column pax.`;

  it('names the place in Marathi too, after the refusal', () => {
    expect(restoreRefusalText(inMarathi, atPax)).toBe(
      `${marathi[differ]} Lumvaro ने लिहिली नसती अशी किंमत orders टेबलच्या 12 क्रमांकाच्या ओळीत, pax कॉलममध्ये आहे.`,
    );
    expect(restoreRefusalText(inEnglish, atPax)).toBe(atPax);
  });

  it('translates any other sentence by its exact text', () => {
    expect(restoreRefusalText(inMarathi, differ)).toBe(marathi[differ]);
    expect(restoreRefusalText(inMarathi, 'Backup file not found.')).toBe('Backup file not found.');
  });
});
