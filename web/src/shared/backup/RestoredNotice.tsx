import { useT } from '../i18n/language';
import { Button } from '../ui/controls';
import type { Restored } from '../records';

/**
 * Said after a restore that changed values of a backup of an earlier version
 * to fit Lumvaro's limits: how many, and where each change is listed. The
 * page starts afresh only once it was read.
 */
export function RestoredNotice({ restored, onContinue }: { restored: Restored; onContinue: () => void }) {
  const t = useT();
  return (
    <div className="backup-panel">
      <p className="backup-note" role="status">
        {t(
          "{name} is restored. To fit Lumvaro's limits, {n} {n|value|values} from the backup {n|was|were} changed; the audit log lists each one.",
          { name: restored.name, n: restored.changed },
        )}
      </p>
      <div className="backup-actions">
        <Button variant="primary" onClick={onContinue}>
          {t('Continue')}
        </Button>
      </div>
    </div>
  );
}
