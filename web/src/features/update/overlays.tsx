// What the update flow shows by itself: the warning before an automatic
// install, and the screen of an update that must be installed at once.
import { Download } from 'lucide-react';
import { useT } from '../../shared/i18n/language';
import { Logo } from '../../shared/ui/Logo';
import { Button } from '../../shared/ui/controls';
import { APP_VERSION, type UpdatePhase } from '../../shared/update';
import './update.css';

/** The bar and its line while an update downloads or installs. */
export function UpdateProgress({ phase, progress }: { phase: UpdatePhase; progress: number }) {
  const t = useT();
  const installing = phase === 'installing';
  const value = installing ? 100 : progress;
  const line = installing ? t('Installing… Lumvaro will restart by itself.') : t('Downloading… {n}%', { n: progress });
  return (
    <div className="update-progress">
      <div className="update-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={value} aria-label={line}>
        <div className="update-bar-fill" style={{ width: `${value}%` }} />
      </div>
      <p className="update-line">{line}</p>
    </div>
  );
}

export function CountdownOverlay({
  version,
  seconds,
  onSnooze,
  onNow,
}: {
  version: string;
  seconds: number;
  onSnooze: () => void;
  onNow: () => void;
}) {
  const t = useT();
  const heading = t('Updating Lumvaro to {version}', { version });
  return (
    <div className="backdrop update-overlay">
      <div className="dialog dialog-small update-countdown" data-modal="" role="alertdialog" aria-modal="true" aria-label={heading}>
        <Download size={32} className="update-icon" aria-hidden />
        <h2>{heading}</h2>
        <p>{t('Lumvaro restarts in {n} {n|second|seconds}. Bills, menu and settings stay as they are.', { n: seconds })}</p>
        <div className="update-buttons">
          <Button variant="ghost" onClick={onSnooze}>
            {t('Not now (1 hour)')}
          </Button>
          <Button variant="primary" onClick={onNow}>
            {t('Update now')}
          </Button>
        </div>
      </div>
    </div>
  );
}

export function MustUpdateScreen({
  version,
  phase,
  progress,
  error,
  onContinue,
  onRetry,
}: {
  version: string;
  phase: UpdatePhase;
  progress: number;
  /** Empty while working. */
  error: string;
  onContinue: () => void;
  onRetry: () => void;
}) {
  const t = useT();
  const heading = t('Lumvaro needs to update');
  return (
    <div className="update-must" data-modal="" role="alertdialog" aria-modal="true" aria-label={heading}>
      <div className="update-must-box">
        <Logo size={56} />
        <h2>{heading}</h2>
        <p>
          {t('This version ({current}) has an important fix. Updating to {version} takes about a minute; bills, menu and settings stay as they are.', {
            current: APP_VERSION,
            version,
          })}
        </p>
        {error ? (
          <>
            <p className="update-error">
              {t('Update failed')}: {error}
            </p>
            <div className="update-buttons">
              <Button variant="ghost" onClick={onContinue}>
                {t('Continue for now')}
              </Button>
              <Button variant="primary" onClick={onRetry}>
                {t('Try again')}
              </Button>
            </div>
          </>
        ) : (
          <UpdateProgress phase={phase} progress={progress} />
        )}
      </div>
    </div>
  );
}
