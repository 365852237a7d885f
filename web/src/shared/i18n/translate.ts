// English text is the key; a dictionary maps it to the other language's text.
export type Lang = 'en' | 'mr';
export type Dictionary = Readonly<Record<string, string>>;
export type Values = Readonly<Record<string, string | number>>;

const kPlaceholder = /\{(\w+)\}/g;

/** The language a `language` setting names: only "mr" is Marathi. */
export function languageOf(setting: string | undefined): Lang {
  return setting === 'mr' ? 'mr' : 'en';
}

/** Dates and numbers: Marathi keeps Latin digits so amounts and times read alike in both languages. */
export function localeOf(lang: Lang): string {
  return lang === 'mr' ? 'mr-IN-u-nu-latn' : 'en-IN';
}

/** A stored word with a capital initial, the form its English text takes: "sale" reads "Sale". */
export function capitalised(word: string): string {
  return word ? word[0].toUpperCase() + word.slice(1) : word;
}

export function fillPlaceholders(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(kPlaceholder, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

/**
 * A key may carry its context after a bar ("Category|expense") when one English
 * text needs two words in the other language; English shows the part before it.
 */
export function englishOf(text: string): string {
  const bar = text.indexOf('|');
  return bar < 0 ? text : text.slice(0, bar);
}

export function translateWith(dictionary: Dictionary, lang: Lang, text: string, values?: Values): string {
  const entry = lang === 'en' ? undefined : dictionary[text];
  return fillPlaceholders(entry ? entry : englishOf(text), values);
}

/** The placeholder names of a text, sorted, each once. */
export function placeholdersOf(text: string): string[] {
  return [...new Set([...text.matchAll(kPlaceholder)].map((m) => m[1]))].sort();
}

/**
 * Splits a translated text at its placeholders: the parts named in `elements`
 * become those elements, every other part stays text (placeholders included).
 */
export function splitRich<E>(text: string, elements: Readonly<Record<string, E>>): Array<string | E> {
  const parts: Array<string | E> = [];
  let last = 0;
  for (const match of text.matchAll(kPlaceholder)) {
    const name = match[1];
    if (!Object.prototype.hasOwnProperty.call(elements, name)) continue;
    const at = match.index ?? 0;
    if (at > last) parts.push(text.slice(last, at));
    parts.push(elements[name]);
    last = at + match[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}
