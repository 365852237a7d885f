import { Languages } from 'lucide-react';
import { useContext } from 'react';
import { api } from '../api';
import { GuardContext, mayLeave } from '../navigation';
import { useSettings } from '../settings';
import { useToast } from '../ui/toast';
import { errorText } from '../errors';
import { useLanguage } from './language';
import type { Lang } from './translate';

/** Each language under its own name. */
export const languages: ReadonlyArray<readonly [Lang, string]> = [
  ['en', 'English'],
  ['mr', 'मराठी'],
];

export function LanguageSwitch({ full = false }: { full?: boolean }) {
  const { lang } = useLanguage();
  const { reload } = useSettings();
  const toast = useToast();
  const guards = useContext(GuardContext);
  const choose = async (next: Lang) => {
    if (next === lang) return;
    // A new language rebuilds the shell and drops the screen shown: it may
    // hold an unsaved cart, so the screen is asked first, as when leaving it.
    if (!(await mayLeave(guards))) return;
    try {
      await api.saveSettings({ language: next });
      await reload();
    } catch (error) {
      toast(errorText(error), 'error');
    }
  };
  return (
    <div className={full ? 'lang-switch lang-switch-full' : 'lang-switch'} role="group">
      {full ? <Languages size={18} aria-hidden /> : null}
      {languages.map(([id, name]) => (
        <button
          key={id}
          type="button"
          lang={id}
          className={id === lang ? 'lang-btn lang-btn-on' : 'lang-btn'}
          aria-pressed={id === lang}
          onClick={() => choose(id)}
        >
          {name}
        </button>
      ))}
    </div>
  );
}
