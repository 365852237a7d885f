// What every step of the wizard is given, and the pieces several steps draw.
import type { Dispatch, ReactNode } from 'react';
import type { WizardEvent, WizardState } from '../wizard';

export interface StepProps {
  state: WizardState;
  dispatch: Dispatch<WizardEvent>;
}

export function StepHead({ title, text }: { title: string; text: string }) {
  return (
    <header className="wizard-head">
      <h1>{title}</h1>
      <p>{text}</p>
    </header>
  );
}

export function ChoiceCard({ on, title, text, onPick, children }: { on: boolean; title: string; text: string; onPick: () => void; children?: ReactNode }) {
  return (
    <button type="button" className={on ? 'wizard-choice wizard-choice-on' : 'wizard-choice'} aria-pressed={on} onClick={onPick}>
      {children}
      <span className="wizard-choice-title">{title}</span>
      <span className="wizard-choice-text">{text}</span>
    </button>
  );
}
