import { useT } from '../i18n/language';

/** Shows what the cashier has typed so far and which table it opens. */
export function TableTypingOverlay({ typed, match }: { typed: string; match: { name: string } | null }) {
  const t = useT();
  if (!typed) return null;
  return (
    <div className="typing-overlay" role="status">
      <span className="typing-label">{t('Table')}</span>
      <span className="typing-text">{typed}</span>
      <span className={match ? 'typing-match' : 'typing-none'}>
        {match ? t('Open {name}', { name: match.name }) : t('No such table')}
      </span>
      <kbd>Esc</kbd>
    </div>
  );
}
