// The editor's notices: the about box and the window that asks to wait during a long job.
#ifndef NX_ROOMSMITH_APP_DIALOGS_H
#define NX_ROOMSMITH_APP_DIALOGS_H

class nxApplication;
class nxComponent;

void AboutBox(nxApplication* app);
// A selected window centred on the desktop reading "Please stand by while" and the text; the
// caller deletes it when the job is done.
nxComponent* ProgressNotice(nxApplication* app, const char* text);

#endif
