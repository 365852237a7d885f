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

// A count's words: "{n|table|tables}" reads "table" for one of anything and
// "tables" for any other count of the value `n`. Each form may hold
// placeholders ("{n|Press 1|Press 1–{n}}"); a language words its own forms.
const kPluralChoice = /\{(\w+)\|((?:[^{}|]|\{\w+\})*)\|((?:[^{}|]|\{\w+\})*)\}/g;

const pluralRules: Record<Lang, Intl.PluralRules> = {
  en: new Intl.PluralRules(localeOf('en')),
  mr: new Intl.PluralRules(localeOf('mr')),
};

/** The one plural rule of the page: the singular form for one of anything in the language, else the plural. */
export function pluralForm(lang: Lang, count: number, one: string, other: string): string {
  return Number.isFinite(count) && pluralRules[lang].select(count) === 'one' ? one : other;
}

/** Resolves every count choice whose value is given; a choice without its value stays as it is. */
export function choosePlurals(lang: Lang, text: string, values?: Readonly<Record<string, unknown>>): string {
  if (!values) return text;
  return text.replace(kPluralChoice, (whole, name: string, one: string, other: string) => {
    if (!Object.prototype.hasOwnProperty.call(values, name)) return whole;
    const value = values[name];
    if (typeof value !== 'number' && typeof value !== 'string') return whole;
    return pluralForm(lang, typeof value === 'number' ? value : Number(value), one, other);
  });
}

export function fillPlaceholders(text: string, values?: Values, lang: Lang = 'en'): string {
  if (!values) return text;
  return choosePlurals(lang, text, values).replace(kPlaceholder, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

/**
 * A key may carry its context after a bar ("Category|expense") when one English
 * text needs two words in the other language; English shows the part before it.
 */
export function englishOf(text: string): string {
  // Bars inside braces belong to a plural ("{n|bill|bills}"), not to a context.
  let depth = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === '{') depth += 1;
    else if (c === '}') depth = Math.max(0, depth - 1);
    else if (c === '|' && depth === 0) return text.slice(0, i);
  }
  return text;
}

export function translateWith(dictionary: Dictionary, lang: Lang, text: string, values?: Values): string {
  const entry = lang === 'en' ? undefined : dictionary[text];
  return fillPlaceholders(entry ? entry : englishOf(text), values, lang);
}

/** The placeholder names of a text, sorted, each once. */
export function placeholdersOf(text: string): string[] {
  return [...new Set([...text.matchAll(kPlaceholder)].map((m) => m[1]))].sort();
}

/** The names of the counts a text chooses its words by, sorted, each once. */
export function pluralNamesOf(text: string): string[] {
  return [...new Set([...text.matchAll(kPluralChoice)].map((m) => m[1]))].sort();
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
