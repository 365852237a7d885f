import { Fragment, createContext, useCallback, useContext, useEffect, useMemo, type ReactNode } from 'react';
import { marathi } from './dictionary';
import { choosePlurals, languageOf, localeOf, splitRich, translateWith, type Lang, type Values } from './translate';
import { useSettings } from '../settings';

export interface Language {
  lang: Lang;
  /** Locale for dates and numbers. */
  locale: string;
  t: (text: string, values?: Values) => string;
  tr: (text: string, elements: Record<string, ReactNode>) => ReactNode[];
}

const LanguageContext = createContext<Language | null>(null);

export function LanguageProvider({ children }: { children: ReactNode }) {
  const { settings } = useSettings();
  const lang = languageOf(settings.language);
  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);
  const t = useCallback((text: string, values?: Values) => translateWith(marathi, lang, text, values), [lang]);
  const tr = useCallback(
    (text: string, elements: Record<string, ReactNode>) => {
      // A count given as a number or text also chooses the words around it.
      const chosen = choosePlurals(lang, translateWith(marathi, lang, text), elements);
      return splitRich(chosen, elements).map((part, i) => <Fragment key={i}>{part}</Fragment>);
    },
    [lang],
  );
  const value = useMemo(() => ({ lang, locale: localeOf(lang), t, tr }), [lang, t, tr]);
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): Language {
  const value = useContext(LanguageContext);
  if (!value) throw new Error('useLanguage outside LanguageProvider');
  return value;
}

/** Shorthand for the common case. */
export function useT(): Language['t'] {
  return useLanguage().t;
}
