// Template builders: a model loaded by the mesh converter turned into an engine template. The
// thing builder makes Gouraud triangles with texture coordinates, the sprite builder one frame
// per animation frame and actions found from the frame names.
#ifndef NX_LOADER_TEMPLATEBUILDER_H
#define NX_LOADER_TEMPLATEBUILDER_H

class nxLoadContext;
class nxModelConverter;
struct nxStatement;
class nxObject;
class nxSpriteTemplate;
class nxThingTemplate;

// A converter point (x, y, z) becomes the engine vertex (x, z, y) / 20: model units are small
// and their up axis is the third.
const float kModelUnits = 20.0f;

class nxTemplateBuilder {
 public:
  virtual ~nxTemplateBuilder() = default;
  // A new template filled from the converter, or null (with a message) when the model gives
  // none. The caller names the template and owns it.
  virtual nxObject* Build(nxLoadContext& load, nxModelConverter* converter) = 0;
  // Adds the model to the template; false (with a message) when it added nothing.
  virtual bool Fill(nxLoadContext& load, nxObject* tmpl, nxModelConverter* converter) = 0;
};

class nxThingTemplateBuilder final : public nxTemplateBuilder {
 public:
  nxObject* Build(nxLoadContext& load, nxModelConverter* converter) override;
  // The model's vertices follow those the template already has, and its faces are numbered
  // after them.
  bool Fill(nxLoadContext& load, nxObject* tmpl, nxModelConverter* converter) override;
};

class nxSpriteTemplateBuilder final : public nxTemplateBuilder {
 public:
  // The template is complete: its vertices are in detail order and its boxes computed.
  nxObject* Build(nxLoadContext& load, nxModelConverter* converter) override;
  // Refused for a template that already has frames (their vertices could not match the model's)
  // and for an animated model without frames.
  bool Fill(nxLoadContext& load, nxObject* tmpl, nxModelConverter* converter) override;
};

// Loads the model file at path into the converter. What the converter says of the model (a
// number it took as 0, faces it left out, and when it refuses the model, why) are the load's
// warnings and errors, each naming the model as the world names it (model). False when the
// model was not read.
bool LoaderLoadModel(nxLoadContext& load, nxModelConverter* converter, const char* path,
                     const char* model);

// The FILE statement of thing and sprite templates: loads the model file it names and has the
// builder add the model to the template. False, with a message and the fatal-error hook, when
// the file cannot be read or the builder refuses the model.
bool LoaderTemplateFile(nxLoadContext& load, nxTemplateBuilder& builder, nxObject* tmpl,
                        const nxStatement& statement, const char* keyword);

#endif
