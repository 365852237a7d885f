// The program's one rule for every text a menu row writes, as the page knows
// it: the menu file's rows and the item and category dialogs hold to these
// same limits, so that what the page lets through is what the program stores,
// and a cashier learns of a limit while typing, not from a refusal after Save.

/** Names of an item, a size or an add-on. */
export const kMaxNameChars = 120;
/** A category is a heading on the billing screen's bar and the printed menu. */
export const kMaxCategoryChars = 60;
export const kMaxShortCodeChars = 12;
/** HSN codes have at most 8 digits and SAC codes 6; twelve leaves room for one written with dots ("2106.90.99"). */
export const kMaxHsnChars = 12;
/** ₹10,00,000. */
export const kMaxPricePaise = 100_000_000;

// C0, DEL and C1: a tab or a line break in a name breaks the printed bill's
// columns and the exported menu file.
const kControl = /[\u0000-\u001f\u007f-\u009f]/;
/** A character that shows: not white space, not a control, not one drawn as nothing (a zero-width space). */
const kVisible = /[^\p{White_Space}\p{Cc}\p{Default_Ignorable_Code_Point}]/u;

/** Characters as the program counts them: Unicode code points, so a Devanagari syllable with its vowel sign counts two. */
export const charCount = (text: string): number => [...text].length;

export const hasControl = (text: string): boolean => kControl.test(text);

/** False for a text of blanks or zero-width marks alone, which prints as an empty line. */
export const hasVisible = (text: string): boolean => kVisible.test(text);
