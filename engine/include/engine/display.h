// Display objects: groups, clipping containers, images and image sheets,
// shapes and texts, drawn by the engine in content units. Every object has a
// position (its reference point, set by the anchor), alpha, visibility,
// scale, stacking order inside its parent, and optional touch/tap listeners.
// Objects are owned by their parent group; handles are shared pointers so a
// callback that outlives a removed object holds a harmless, detached object.
#pragma once
#include <engine/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Group;
class DisplayObject;
using ObjectPtr = std::shared_ptr<DisplayObject>;
using GroupPtr = std::shared_ptr<Group>;

struct TouchEvent {
    enum class Phase { Began, Moved, Ended, Cancelled };
    Phase phase = Phase::Began;
    double x = 0, y = 0;            // current point, screen coordinates
    double xStart = 0, yStart = 0;  // where the touch began
    int id = 0;
};

namespace detail { struct ObjectImpl; }

// What a screen reader calls an object. Automatic: a tappable text is a link,
// a switch a check box, a tab bar's button a tab, a text field a text field,
// any other tappable object (and a table row) a button, an object that only
// shows a text or a label static text. Hidden: screen readers see neither
// the object nor what it holds (a blocker, a surface that only catches taps
// beside its controls, a drawing for the look). Table views are lists and scroll
// views scroll areas, which scroll by a reader's actions.
// PasswordField: what every secure text field is, whatever role it was given.
enum class AccessibleRole { Automatic, Button, Link, CheckBox, Tab, TextField, StaticText, Hidden, List, ScrollArea, PasswordField };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    double x() const;
    double y() const;
    void setX(double x);
    void setY(double y);
    void setPosition(double x, double y);
    // Reference point inside the object's own box: (0,0) top-left, (0.5,0.5)
    // centre (the default for everything but groups), (1,1) bottom-right.
    void setAnchor(double ax, double ay);
    double anchorX() const;
    double anchorY() const;

    // Unscaled size of the object's own box (groups: of their children).
    virtual double width() const;
    virtual double height() const;

    double xScale() const;
    double yScale() const;
    void setScale(double sx, double sy);
    double rotation() const;
    void setRotation(double degrees);

    double alpha() const;
    void setAlpha(double a);
    bool visible() const;
    void setVisible(bool v);
    // Invisible (alpha 0 or hidden) objects take touches only when hit-testable.
    void setHitTestable(bool v);

    // Box on screen, after every parent's transform.
    Bounds contentBounds() const;
    Point localToContent(double x, double y) const;
    Point contentToLocal(double x, double y) const;

    Group* parent() const;
    bool removed() const;
    void removeSelf();
    void toFront();
    void toBack();

    // Tap: a touch released on the object without having moved (consumed).
    void onTap(std::function<void()> handler);
    // Tap with the point where it happened, in screen coordinates.
    void onTapAt(std::function<void(double x, double y)> handler);
    // Tap that may let the tap reach objects beneath (return false).
    void onTapThrough(std::function<bool()> handler);
    // Touch phases; return true to consume. The object that consumes "began"
    // receives the rest of that touch.
    void onTouch(std::function<bool(const TouchEvent&)> handler);
    bool tappable() const;

    // Accessible name (screen readers, the flow runner's `tap "TEXT"`).
    void setLabel(const std::string& label);
    std::string label() const;
    // A tappable object without a label is named by its text, or a group by
    // the texts inside it in reading order; set a label where that does not
    // say what a tap does.
    void setAccessibleRole(AccessibleRole role);
    AccessibleRole accessibleRole() const;
    // Free-form name for debugging and the display-tree dump.
    void setName(const std::string& name);
    std::string name() const;

    // Image mask: white shows, black hides. Centred on the object's origin,
    // scaled by (sx, sy). An empty file clears the mask.
    void setMask(const std::string& file, double sx = 1, double sy = 1);

    // Kind word for the display-tree dump ("group", "text", "image", ...).
    virtual std::string kind() const = 0;

    detail::ObjectImpl& impl() const { return *impl_; }
    // Made by the kinds' make() functions.
    explicit DisplayObject(std::unique_ptr<detail::ObjectImpl> impl);

protected:
    std::unique_ptr<detail::ObjectImpl> impl_{};
    friend class Group;
};

// A group's origin is its position; children are placed relative to it.
class Group : public DisplayObject {
public:
    static GroupPtr make(Group* parent = nullptr);
    static GroupPtr make(const GroupPtr& parent) { return make(parent.get()); }
    ~Group() override;

    void insert(const ObjectPtr& child);
    void insert(int index, const ObjectPtr& child);  // 0 = bottom
    int numChildren() const;
    ObjectPtr child(int index) const;  // 0 = bottom
    std::vector<ObjectPtr> children() const;
    void removeAll();
    std::string kind() const override { return "group"; }

    // Clipping: children are drawn only inside a w x h box centred on the
    // group's origin (a container). 0 x 0 switches clipping off.
    void setClip(double w, double h);
    bool clips() const;

    explicit Group(std::unique_ptr<detail::ObjectImpl> impl);
};

// The stage: the root group above which nothing else lies. Screens live in
// the scene manager's layer at its bottom; objects made without a parent go
// into the stage above every screen.
Group& stage();

struct Stroke {
    double width = 0;
    Color color{};
    std::string image;  // optional brush image painting the outline
};

struct RectOptions {
    double x = 0, y = 0, width = 0, height = 0;
    Color fill = Color::gray(1);
    double cornerRadius = 0;
    Stroke stroke{};
};

class Rect : public DisplayObject {
public:
    static std::shared_ptr<Rect> make(Group* parent, const RectOptions& o);
    static std::shared_ptr<Rect> make(const GroupPtr& p, const RectOptions& o) { return make(p.get(), o); }
    void setFill(const Color& c);
    void setStroke(const Stroke& s);
    void setSize(double w, double h);
    std::string kind() const override { return "rect"; }
    using DisplayObject::DisplayObject;
};

struct CircleOptions {
    double x = 0, y = 0, radius = 1;
    Color fill = Color::gray(1);
    Stroke stroke{};
};

class Circle : public DisplayObject {
public:
    static std::shared_ptr<Circle> make(Group* parent, const CircleOptions& o);
    static std::shared_ptr<Circle> make(const GroupPtr& p, const CircleOptions& o) { return make(p.get(), o); }
    void setFill(const Color& c);
    void setStroke(const Stroke& s);
    std::string kind() const override { return "circle"; }
    using DisplayObject::DisplayObject;
};

struct LineOptions {
    std::vector<Point> points{};  // at least two, in the parent's coordinates
    Color color = Color::gray(0);
    double width = 1;
};

class Line : public DisplayObject {
public:
    static std::shared_ptr<Line> make(Group* parent, const LineOptions& o);
    static std::shared_ptr<Line> make(const GroupPtr& p, const LineOptions& o) { return make(p.get(), o); }
    void setColor(const Color& c);
    std::string kind() const override { return "line"; }
    using DisplayObject::DisplayObject;
};

struct PolygonOptions {
    double x = 0, y = 0;          // where the centre of the vertices' bounding box goes
    std::vector<Point> vertices{};  // in the polygon's own coordinates
    Color fill = Color::gray(1);
    Stroke stroke{};
};

class Polygon : public DisplayObject {
public:
    static std::shared_ptr<Polygon> make(Group* parent, const PolygonOptions& o);
    static std::shared_ptr<Polygon> make(const GroupPtr& p, const PolygonOptions& o) { return make(p.get(), o); }
    void setFill(const Color& c);
    void setStroke(const Stroke& s);
    // Centre of the vertices' bounding box in the polygon's own coordinates.
    Point vertexCentre() const;
    std::string kind() const override { return "polygon"; }
    using DisplayObject::DisplayObject;
};

struct ImageOptions {
    std::string file{};  // "assets/..." from the app's resources, or an absolute path
    double x = 0, y = 0;
    double width = 0, height = 0;  // 0: the image's natural size in units
};

// An image sheet: frames of equal size laid out row by row, numbered from 1.
struct ImageSheet {
    std::string file{};
    double frameWidth = 0, frameHeight = 0;
    int numFrames = 0;
};

// A picture decoded away from the UI thread (decodeImage), held at the pixel
// size it is drawn with. Cheap to copy; empty when the file was no image.
namespace detail { struct DecodedPixels; }
class DecodedImage {
public:
    bool valid() const { return pixels_ != nullptr; }
    // The file's natural size in content units (one pixel a unit).
    double width() const;
    double height() const;
    const std::shared_ptr<const detail::DecodedPixels>& pixels() const { return pixels_; }
    explicit DecodedImage(std::shared_ptr<const detail::DecodedPixels> p = nullptr) : pixels_(std::move(p)) {}

private:
    std::shared_ptr<const detail::DecodedPixels> pixels_;
};

class Image : public DisplayObject {
public:
    // Picks the "@2x"/"@3x" variant for the device's content scale when one
    // exists. An unreadable file gives an empty image of the requested size.
    static std::shared_ptr<Image> make(Group* parent, const ImageOptions& o);
    static std::shared_ptr<Image> make(const GroupPtr& p, const ImageOptions& o) { return make(p.get(), o); }
    // A decoded picture, drawn from its own pixels and holding them while it
    // lives; o.file is only its name in the display tree (never read).
    static std::shared_ptr<Image> make(Group* parent, const DecodedImage& picture, const ImageOptions& o);
    static std::shared_ptr<Image> fromSheet(Group* parent, const ImageSheet& sheet, int frame, double width = 0,
                                            double height = 0);
    bool loaded() const;
    std::string file() const;
    void setSize(double w, double h);
    std::string kind() const override { return "image"; }
    using DisplayObject::DisplayObject;
};

// Natural size of an image file in content units, if it can be read.
std::optional<Size> imageSize(const std::string& file);
// Lets the loaded pixels of an image file go (they are kept for the next use
// otherwise): objects that still show it keep theirs, a later use reads the
// file again. For a large picture shown once, the launch cover.
void releaseImage(const std::string& file);

struct DecodeOptions {
    // The box the picture must still cover once reduced (content units);
    // 0 x 0 keeps its full size. A picture is never enlarged.
    double coverWidth = 0, coverHeight = 0;
    // Fill: the picture is scaled to cover the box, centred on it and cut to
    // it; the result is the box's size (and the DecodedImage's size).
    bool fill = false;
    // With fill: an image mask (white shows, black hides) centred on the
    // box, drawn at the box's size times (maskScaleX, maskScaleY), composed into the result
    // on the worker, so that drawing the picture costs no masking per frame.
    std::string mask{};
    double maskScaleX = 1, maskScaleY = 1;
};
// Reads and decodes `file` on a worker thread, reduced to the pixels that
// cover the box at the device's scale, and hands it to `done` on the UI
// thread (an empty picture when the file cannot be read as an image). Nothing
// is cached: a file rewritten under the same name decodes anew.
void decodeImage(const std::string& file, const DecodeOptions& options, std::function<void(const DecodedImage&)> done);
// Decodes begun and not yet handed over.
int imagesDecoding();
// Decoded pictures whose pixels are held now: by an Image showing one, by a
// DecodedImage still kept, or on their way to `done`. A picture is held only
// at its decoded size, and nothing else keeps it: an Image taken off the
// screen (a list row that leaves the view) gives its pixels back.
int decodedPictures();

struct TextOptions {
    std::string text{};
    double x = 0, y = 0;
    Font font{};
    double width = 0;  // 0: one line, as wide as the text; else wraps within width
    Align align = Align::Left;
    Color color = Color::gray(0);
};

class Text : public DisplayObject {
public:
    static std::shared_ptr<Text> make(Group* parent, const TextOptions& o);
    static std::shared_ptr<Text> make(const GroupPtr& p, const TextOptions& o) { return make(p.get(), o); }
    std::string text() const;
    void setText(const std::string& t);
    Font font() const;
    void setFont(const Font& f);
    void setFontSize(double size);
    void setColor(const Color& c);
    void setWrapWidth(double w);
    std::string kind() const override { return "text"; }
    using DisplayObject::DisplayObject;
};

// The size a text would take when drawn: the same layout the Text object uses.
Size measureText(const std::string& text, const Font& font, double wrapWidth = 0);

// Renders a group (or any object) at the device's pixel scale, centred on
// the object's box, and writes it to `file`. The image serves as that file's
// mask at once; the file itself is encoded by a background writer in call
// order. Returns false when the object or the file's folder is missing.
bool capture(const ObjectPtr& object, const std::string& file);
// Waits until every captured file is written. False when a write failed
// since the last wait.
bool waitForCaptures();

}  // namespace engine
