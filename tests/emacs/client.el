;;; client.el --- Emacs's eglot against `vantrel lsp' (run by tests/emacs/run.sh)  -*- lexical-binding: t -*-
;;
;; Loads Debian's eglot and the set-up of the README (the file named by
;; $VANTREL_SETUP, which puts `vantrel lsp' behind a mode for .ili files),
;; opens the file named by $VANTREL_ILI, which has an error on line
;; $VANTREL_ERROR_LINE (from 1), waits for flymake's diagnostic there from the
;; server, replaces that line with $VANTREL_MENDED and waits for the
;; diagnostics to go.  Ends Emacs with exit status 0 when both came, 1
;; otherwise; says what it saw on standard error.  Batch Emacs has no command
;; loop: what it would run after a command and when idle (eglot's start,
;; the didChange of an edit, flymake's checks) is called here by name.

(require 'package)
;; Debian's packages of Emacs Lisp (elpa-eglot and what it needs), which -Q
;; leaves out.
(add-to-list 'package-directory-list "/usr/share/emacs/site-lisp/elpa")
(package-initialize)
(require 'eglot)
(require 'flymake)

;; The number of publishDiagnostics notifications eglot received.
(defvar vantrel-published 0)
(cl-defmethod eglot-handle-notification :after
  (_server (_method (eql textDocument/publishDiagnostics)) &key &allow-other-keys)
  (setq vantrel-published (1+ vantrel-published)))

(defun vantrel-say (format-string &rest arguments)
  (princ (concat (apply #'format format-string arguments) "\n") #'external-debugging-output))

(defun vantrel-finish (ok format-string &rest arguments)
  (apply #'vantrel-say format-string arguments)
  (ignore-errors (let ((server (eglot-current-server)))
                   (when server (eglot-shutdown server))))
  (kill-emacs (if ok 0 1)))

(defun vantrel-wait (seconds condition)
  "Waits up to SECONDS for CONDITION (a function) to hold; non-nil when it did."
  (let ((until (+ (float-time) seconds))
        (held nil))
    (while (and (not (setq held (funcall condition))) (< (float-time) until))
      (accept-process-output nil 0.05)
      (flymake-start))
    held))

(let ((file (getenv "VANTREL_ILI"))
      (error-line (string-to-number (getenv "VANTREL_ERROR_LINE")))
      (mended (getenv "VANTREL_MENDED")))
  (load (getenv "VANTREL_SETUP") nil t)
  (find-file file)
  (unless (derived-mode-p 'interlis1-mode)
    (vantrel-finish nil "emacs: %s opened in %s, not interlis1-mode" file major-mode))
  ;; eglot-ensure starts the server after the command that opened the file.
  (run-hooks 'post-command-hook)
  (unless (vantrel-wait 15 (lambda () (and (eglot-current-server) eglot--managed-mode)))
    (vantrel-finish nil "emacs: eglot did not connect to vantrel lsp for %s" file))
  (unless (vantrel-wait 15 (lambda () (flymake-diagnostics)))
    (vantrel-finish nil "emacs: no diagnostic came for %s" file))
  (let* ((first (car (flymake-diagnostics)))
         (line (line-number-at-pos (flymake-diagnostic-beg first))))
    ;; eglot's type for the protocol's errors.
    (unless (and (= line error-line) (eq (flymake-diagnostic-type first) 'eglot-error))
      (vantrel-finish nil "emacs: the diagnostic \"%s\" (%s) is on line %d, not on line %d"
                      (flymake-diagnostic-text first) (flymake-diagnostic-type first) line error-line))
    (vantrel-say "emacs: diagnostic on line %d: %s" line (flymake-diagnostic-text first)))
  (goto-char (point-min))
  (forward-line (1- error-line))
  (delete-region (line-beginning-position) (line-end-position))
  (insert mended)
  ;; What eglot's idle timer sends after an edit; then the server's
  ;; diagnostics of the new text (flymake has none for a moment after any
  ;; edit).
  (let ((before vantrel-published))
    (eglot--signal-textDocument/didChange)
    (unless (vantrel-wait 15 (lambda () (> vantrel-published before)))
      (vantrel-finish nil "emacs: no diagnostics came after the edit")))
  (unless (vantrel-wait 15 (lambda () (null (flymake-diagnostics))))
    (vantrel-finish nil "emacs: the diagnostics stayed after the edit: %s"
                    (flymake-diagnostic-text (car (flymake-diagnostics)))))
  (vantrel-finish t "emacs: no diagnostics after the edit"))
