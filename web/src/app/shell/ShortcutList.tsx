import { useT } from '../../shared/i18n/language';
import { Dialog } from '../../shared/ui/Dialog';
import { isApple, keyText, shortcutGroups } from './shortcuts';

// Billing is as long as the other four groups together: it gets a column of its own.
const shortcutColumns = [
  shortcutGroups.filter((group) => group.title !== 'Billing'),
  shortcutGroups.filter((group) => group.title === 'Billing'),
];

export function ShortcutList({ onClose }: { onClose: () => void }) {
  const t = useT();
  const apple = isApple();
  return (
    <Dialog title={t('Keyboard shortcuts')} onClose={onClose} width="wider">
      <div className="shortcut-columns">
        {shortcutColumns.map((column, i) => (
          <div key={i}>
            {column.map((group) => (
              <section key={group.title} className="shortcut-group">
                <h3>{t(group.title)}</h3>
                {group.rows.map(([keys, description]) => (
                  <div key={keys + description} className="shortcut-row">
                    <kbd>{keyText(keys, apple)}</kbd>
                    <span>{t(description)}</span>
                  </div>
                ))}
              </section>
            ))}
          </div>
        ))}
      </div>
      <p className="shortcut-foot">{t('Press ? anytime to open this list.')}</p>
    </Dialog>
  );
}
