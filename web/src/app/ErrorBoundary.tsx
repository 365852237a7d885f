import { Component, type ErrorInfo, type ReactNode } from 'react';
import { recordError } from '../shared/reporting';
import { Logo } from '../shared/ui/Logo';

/** The word reports carry for a screen that failed while drawing. */
export const kScreenFailure = 'render';

/**
 * A screen that fails while drawing replaces the page with this card. Its
 * texts stay English on purpose: the translations may be what failed.
 */
export class ErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    recordError(error, { source: kScreenFailure, componentStack: (info.componentStack ?? '').slice(0, 3000) }, 'crash');
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="crash">
        <div className="card crash-card">
          <Logo size={48} />
          <h1>Something went wrong on this screen</h1>
          <p>Your bills and data are safe. Reload Lumvaro to continue. We've saved the error details for Lumvaro support.</p>
          <button type="button" className="btn btn-primary" data-primary="" onClick={() => window.location.reload()}>
            Reload Lumvaro
          </button>
        </div>
      </div>
    );
  }
}
