// Starts `vantrel lsp` for INTERLIS 1 files (the language interlis1, *.ili)
// and offers the server's command vantrel.diagram for the file in the editor.
import * as vscode from 'vscode';
import { LanguageClient, LanguageClientOptions, ServerOptions } from 'vscode-languageclient/node';

let client: LanguageClient | undefined;

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  const program = vscode.workspace.getConfiguration('vantrel').get<string>('path', 'vantrel');
  const server: ServerOptions = { command: program, args: ['lsp'] };
  const options: LanguageClientOptions = {
    documentSelector: [{ language: 'interlis1' }],
  };
  client = new LanguageClient('vantrel', 'Vantrel INTERLIS 1', server, options);
  context.subscriptions.push(
    vscode.commands.registerCommand('vantrel.drawDiagrams', async () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor || !client) {
        return;
      }
      const pictures = (await client.sendRequest('workspace/executeCommand', {
        command: 'vantrel.diagram',
        arguments: [editor.document.uri.toString()],
      })) as string[];
      if (pictures.length === 0) {
        vscode.window.showInformationMessage('The file has no class diagram.');
        return;
      }
      await vscode.commands.executeCommand('vscode.open', vscode.Uri.file(pictures[0]));
    }),
  );
  await client.start();
}

export async function deactivate(): Promise<void> {
  if (client) {
    await client.stop();
  }
}
