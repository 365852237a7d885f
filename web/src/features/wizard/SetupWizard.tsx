import { Check } from 'lucide-react';
import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import { RestoreView } from '../../shared/backup/RestoreView';
import { useLanguage } from '../../shared/i18n/language';
import { useSettings } from '../../shared/settings';
import { Button, DialogButtons, useProblem, useReasonOnPress } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { Logo } from '../../shared/ui/Logo';
import { useToast } from '../../shared/ui/toast';
import { continueStep, type Message } from './continue';
import { DetailsStep } from './steps/DetailsStep';
import { DoneStep } from './steps/DoneStep';
import { MenuStep } from './steps/MenuStep';
import { OwnerStep } from './steps/OwnerStep';
import { PaymentsStep } from './steps/PaymentsStep';
import { PrinterStep } from './steps/PrinterStep';
import { TablesStep } from './steps/TablesStep';
import { WelcomeStep } from './steps/WelcomeStep';
import { continueHeld, currentStep, draftText, initialState, stepsOf, stepTitles, wizardReducer } from './wizard';
import './wizard.css';

const kDraftDelay = 300;

/**
 * The set-up of a restaurant, step by step, over the whole window. On a new
 * installation it comes instead of the PIN screen (`firstRun`); the owner
 * opens it again from Settings, where `onClose` leaves it.
 */
export function SetupWizard({ firstRun, onClose }: { firstRun: boolean; onClose?: () => void }) {
  const { t } = useLanguage();
  const toast = useToast();
  const { settings, reload } = useSettings();
  const [state, dispatch] = useReducer(wizardReducer, settings, (s) => initialState(s, firstRun));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<Message | null>(null);
  // A refusal shows under the step's fields, often below the fold: it is brought into view.
  const { ref: refusalRef, key: refusalKey, say } = useReasonOnPress<HTMLDivElement>();
  const refuse = useCallback(
    (message: Message | null) => {
      setError(message);
      if (message) say();
    },
    [say],
  );
  const [restoring, setRestoring] = useState(false);
  // The number of dishes Continue would remove, while the owner is asked.
  const [asking, setAsking] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    const users = api.listUsers().catch(() => []);
    const items = api.listItems().catch(() => []);
    void Promise.all([users, items]).then(([u, i]) => {
      // The settings as they were when the wizard opened: the draft is read once.
      if (live) dispatch({ type: 'opened', settings, users: u ?? [], itemCount: (i ?? []).length });
    });
    return () => {
      live = false;
    };
    // Once, when the wizard is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The draft as stored: written again only when it changed. Finishing stops
  // every later write, so a pending one never brings a cleared draft back.
  const storedDraft = useRef(settings.setup_draft ?? '');
  const finished = useRef(false);
  const pendingDraft = useRef<number | undefined>(undefined);
  const draft = firstRun && state.loaded ? draftText(state) : null;
  useEffect(() => {
    if (draft === null || draft === storedDraft.current) return;
    pendingDraft.current = window.setTimeout(() => {
      if (finished.current) return;
      storedDraft.current = draft;
      api.saveSettings({ setup_draft: draft }).catch(() => {});
    }, kDraftDelay);
    return () => window.clearTimeout(pendingDraft.current);
  }, [draft]);

  const steps = stepsOf(state.biz);
  const step = currentStep(state);
  const index = steps.indexOf(step);
  const footerShown = step !== 'welcome' && !restoring;
  const held = footerShown ? continueHeld(step, state, settings) : null;
  const { note: heldNote, action: continueAction } = useProblem(held === null ? null : t(held), 'wizard-error');

  const go = (delta: number) => {
    setError(null);
    dispatch({ type: 'moved', delta });
  };

  const onContinue = async (agreedRemoval: number | null = null) => {
    setBusy(true);
    setError(null);
    setAsking(null);
    const outcome = await continueStep(step, state, settings, api, agreedRemoval);
    dispatch({ type: 'continued', state: outcome.state });
    refuse(outcome.error);
    setAsking(outcome.ask?.removes ?? null);
    if (outcome.toast) toast(t(outcome.toast.text, outcome.toast.values), 'ok');
    // The owner step may have changed the PIN hint, which the next visit reads.
    if (step === 'owner' && !outcome.error) await reload().catch(() => {});
    setBusy(false);
  };

  const onFinish = async () => {
    setBusy(true);
    setError(null);
    finished.current = true;
    window.clearTimeout(pendingDraft.current);
    try {
      await api.saveSettings({ setup_done: '1', setup_draft: '' });
      await reload();
      onClose?.();
    } catch (failure) {
      finished.current = false;
      refuse({ text: errorText(failure) });
      setBusy(false);
    }
  };

  // Nothing of the data before the restore may linger (session, screens,
  // timers): the page starts afresh, and asks for a PIN.
  const onRestored = () => {
    window.location.reload();
  };

  // Whatever the steps wrote stays written, and the page goes on with it: the
  // kind's switches, the restaurant's name, the printer.
  const onLeave = async () => {
    setBusy(true);
    await reload().catch(() => {});
    onClose?.();
  };

  const skip = () => {
    if (step === 'menu' && firstRun) dispatch({ type: 'menuChosen', choice: 'sample' });
    go(1);
  };

  const body = () => {
    if (restoring) return <RestoreView repeat={!firstRun} onBack={() => setRestoring(false)} onRestored={onRestored} />;
    switch (step) {
      case 'welcome':
        return <WelcomeStep firstRun={firstRun} onStart={() => go(1)} onRestore={() => setRestoring(true)} />;
      case 'details':
        return <DetailsStep state={state} dispatch={dispatch} />;
      case 'owner':
        return <OwnerStep state={state} dispatch={dispatch} />;
      case 'menu':
        return <MenuStep state={state} dispatch={dispatch} onError={refuse} />;
      case 'tables':
        return <TablesStep state={state} dispatch={dispatch} />;
      case 'printer':
        return <PrinterStep state={state} dispatch={dispatch} onError={refuse} />;
      case 'payments':
        return <PaymentsStep state={state} dispatch={dispatch} />;
      case 'done':
        return <DoneStep state={state} />;
    }
  };

  const canSkip = step === 'menu' || step === 'tables' || step === 'printer' || step === 'payments';

  return (
    <div className="wizard">
      <aside className="wizard-side">
        <div className="wizard-brand">
          <Logo size={36} />
          <span>Lumvaro</span>
        </div>
        <ol className="wizard-steps" aria-label={t('Setup steps')}>
          {steps.map((id, i) => (
            <li
              key={id}
              className={i === index ? 'wizard-step wizard-step-now' : i < index ? 'wizard-step wizard-step-done' : 'wizard-step'}
              aria-current={i === index ? 'step' : undefined}
            >
              <span className="wizard-step-no" aria-hidden>
                {i < index ? <Check size={14} /> : i + 1}
              </span>
              {t(stepTitles[id])}
            </li>
          ))}
        </ol>
        {onClose ? (
          <Button variant="ghost" className="wizard-close" disabled={busy} onClick={() => void onLeave()}>
            {t('Close setup')}
          </Button>
        ) : null}
      </aside>
      <main className="wizard-main">
        <div className="wizard-progress">
          <div
            className="wizard-bar"
            role="progressbar"
            aria-label={t('Setup progress')}
            aria-valuemin={1}
            aria-valuemax={steps.length}
            aria-valuenow={index + 1}
          >
            <span style={{ width: `${((index + 1) / steps.length) * 100}%` }} />
          </div>
          <span className="wizard-count">{t('Step {n} of {total}', { n: index + 1, total: steps.length })}</span>
        </div>
        <div className="wizard-body">
          {state.loaded ? body() : null}
          {heldNote}
          {error ? (
            <div key={refusalKey} ref={refusalRef} className="wizard-error" role="alert">
              {t(error.text, error.values)}
            </div>
          ) : null}
        </div>
        {footerShown ? (
          <footer className="wizard-footer">
            <Button variant="ghost" disabled={busy} onClick={() => go(-1)}>
              {t('Back')}
            </Button>
            <span className="wizard-gap" />
            {canSkip ? (
              <Button variant="ghost" disabled={busy} onClick={skip}>
                {t('Skip')}
              </Button>
            ) : null}
            <Button
              variant="primary"
              {...continueAction({ disabled: busy })}
              onClick={() => void (step === 'done' ? onFinish() : onContinue())}
            >
              {busy ? t('Saving…') : step === 'done' ? (firstRun ? t('Start using Lumvaro') : t('Finish')) : t('Continue')}
            </Button>
          </footer>
        ) : null}
        {asking !== null ? (
          <Dialog
            title={t('{n|Remove the {n} item from the menu?|Remove all {n} items from the menu?}', { n: asking })}
            width="medium"
            onClose={() => setAsking(null)}
            footer={
              <DialogButtons onCancel={() => setAsking(null)} cancelText={t('Keep the menu')} onClick={() => void onContinue(asking)}>
                {t('Remove {n} {n|item|items}', { n: asking })}
              </DialogButtons>
            }
          >
            <p className="dialog-text">
              {t('Categories, sizes, recipes and add-on links go with {n|it|them}. Old bills are not affected.', { n: asking })}
            </p>
          </Dialog>
        ) : null}
      </main>
    </div>
  );
}
