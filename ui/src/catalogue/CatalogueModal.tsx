// The frame of the catalogue's dialogs: a backdrop over the page, a card with
// an icon, a title and a line under it, and a close cross. Escape and a press
// beside the card close it; the shell's own dialogs, opened above it, answer
// their keys first.

import { X, type LucideIcon } from 'lucide-react';
import { useEffect, useId, useRef, type FormEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useDialogFocus } from '../shell/dialogFocus';

export interface CatalogueModalProps {
  className?: string;
  icon: LucideIcon;
  title: string;
  subtitle: ReactNode;
  onClose(): void;
  /** Escape: closes unless this answers true (the key was used for something else). */
  onEscape?(): boolean;
  onSubmit(): void;
  footer: ReactNode;
  children: ReactNode;
}

export function CatalogueModal({ className = '', icon: Icon, title, subtitle, onClose, onEscape, onSubmit, footer, children }: CatalogueModalProps) {
  const titleId = useId();
  const keys = useRef({ onClose, onEscape });
  const dialogRef = useRef<HTMLFormElement>(null);
  useDialogFocus(dialogRef);
  keys.current = { onClose, onEscape };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || document.querySelector('.qz-dialog-backdrop')) return;
      event.preventDefault();
      event.stopPropagation();
      if (!keys.current.onEscape?.()) keys.current.onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  return createPortal(
    <div className="cat-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <form
        ref={dialogRef}
        className={`cat-modal ${className}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        <header className="cat-modal-head">
          <span className="cat-modal-icon">
            <Icon size={20} />
          </span>
          <div className="cat-modal-title">
            <h2 id={titleId}>{title}</h2>
            <p>{subtitle}</p>
          </div>
          <button type="button" className="icon-button" aria-label="Close" title="Close" onClick={onClose}>
            <X size={18} />
          </button>
        </header>
        <div className="cat-modal-body">{children}</div>
        <footer className="cat-modal-foot">{footer}</footer>
      </form>
    </div>,
    document.body,
  );
}

export interface FieldProps {
  label: ReactNode;
  required?: boolean;
  hint?: ReactNode;
  className?: string;
  children: ReactNode;
}

/** A labelled input of the catalogue's forms. */
export function Field({ label, required, hint, className = '', children }: FieldProps) {
  return (
    <label className={`cat-field ${className}`}>
      <span className="cat-label">
        {label}
        {required && <em aria-hidden="true">*</em>}
      </span>
      {children}
      {hint}
    </label>
  );
}
