import { Download } from 'lucide-react';
import { useT } from '../../shared/i18n/language';
import { useUpdate, type BeforeInstall } from '../../shared/update';
import './update.css';

/** The header's pill while an update is offered; `beforeInstall` runs before the dialog installs. */
export function UpdateIndicator({ beforeInstall }: { beforeInstall?: BeforeInstall }) {
  const t = useT();
  const state = useUpdate();
  if (!state?.update) return null;
  const { version } = state.update;
  const tip = t('Lumvaro {version} is ready to install', { version });
  return (
    <button type="button" className="header-chip update-pill" title={tip} aria-label={tip} onClick={() => state.openDialog(beforeInstall)}>
      <Download size={17} aria-hidden />
      <span className="widest-only">{t('Update')}</span>
      <span>{version}</span>
    </button>
  );
}
